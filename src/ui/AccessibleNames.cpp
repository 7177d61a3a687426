/*
 * Gives each dialog control its screen-reader name. A fixed table names the controls whose
 * captions say nothing, and every other control is named by its caption with the blanks around it
 * cut off.
 */
#include "ui/AccessibleNames.h"

#include "ui/ControlIds.h"

namespace zarvo {
namespace {

struct NameEntry {
    int dialogId;
    int controlId;
    int iconId; // 0: whatever the control shows
    const char16_t* name;
};

// Named after what each does, in the words of its tip or of the label beside it.
constexpr NameEntry kNames[] = {
    {idd::Main, idc::PreviousButton, 0, u"Previous"},
    {idd::Main, idc::NextButton, 0, u"Next"},
    {idd::Main, idc::PauseButton, idi::Resume, u"Resume"},
    {idd::Main, idc::PauseButton, 0, u"Pause"},
    {idd::Main, idc::DirectoryListBox, 0, u"Background directories"},
    {idd::Main, idc::MoveUpButton, 0, u"Move up"},
    {idd::Main, idc::MoveDownButton, 0, u"Move down"},
    {idd::Main, idc::PositionCombo, 0, u"Position"},
    {idd::Main, idc::ManageArrow, 0, u"Manage"},
    {idd::Main, idc::OpenImageButton, 0, u"Open current image"},
    {idd::Main, idc::OpenDirectoryButton, 0, u"Open current background directory"},
    {idd::Main, idc::HoursEdit, 0, u"Hours"},
    {idd::Main, idc::HoursUpDown, 0, u"Hours"},
    {idd::Main, idc::MinutesEdit, 0, u"Minutes"},
    {idd::Main, idc::MinutesUpDown, 0, u"Minutes"},
    {idd::BackgroundsList, idc::BackgroundsListView, 0, u"Backgrounds"},
};

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

WString AccessibleName(int dialogId, int controlId, WStringView caption, int iconId) {
    // The first matching entry wins, so the Pause button's entry for the Resume icon must stay
    // before its entry for any icon. With idi::Resume shown it reads "Resume", with anything else
    // "Pause".
    for (const NameEntry& entry : kNames) {
        if (entry.dialogId == dialogId && entry.controlId == controlId &&
            (entry.iconId == 0 || entry.iconId == iconId)) {
            return entry.name;
        }
    }
    // Example: for " By Name\r\n", first becomes 1 and end 8, giving "By Name". A caption of
    // blanks only leaves first equal to end and gives an empty name.
    std::size_t first = 0;
    std::size_t end = caption.size();
    while (first < end && IsBlank(caption[first])) {
        ++first;
    }
    while (end > first && IsBlank(caption[end - 1])) {
        --end;
    }
    return WString(caption.substr(first, end - first));
}

} // namespace zarvo

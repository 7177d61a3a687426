/*
 * Lays out the main dialog as constant data: the directory list with its add, remove, clear and
 * move buttons, the position, sort and settings groups, the current-background line, the state
 * text, and the start, previous, pause and next buttons beside the interval edits. The styles
 * below are built up from kChild so that each kind of control shares one definition. The order of
 * kControls matters where a style refers to neighbouring controls, as the up-down and group flags
 * do.
 */
#include "common/Product.h"
#include "ui/ControlIds.h"
#include "ui/DialogTemplate.h"
#include "ui/WindowStyles.h"

namespace zarvo {
namespace {

constexpr std::uint32_t kChild = ws::Child | ws::Visible;
// kIconButton adds bs::Icon to the plain button style; the previous, next, pause, open and move
// buttons that use it carry an empty text.
constexpr std::uint32_t kButton = kChild | ws::TabStop | bs::PushButton;
constexpr std::uint32_t kIconButton = kButton | bs::Icon;
constexpr std::uint32_t kRadio = kChild | bs::RadioButton;
constexpr std::uint32_t kCheck = kChild | ws::TabStop | bs::AutoCheckBox;
// The hours and minutes are tab stops, so that the keyboard reaches them: their
// arrow keys step the numbers as the arrows beside them do.
constexpr std::uint32_t kNumberEdit = kChild | ws::TabStop | ws::Border | es::Number | es::ReadOnly | es::AutoHScroll;
// Each up-down follows its edit directly in kControls, HoursEdit then HoursUpDown, MinutesEdit
// then MinutesUpDown, so AutoBuddy, which takes the control before it, pairs it with that edit and
// SetBuddyInt writes its number there.
constexpr std::uint32_t kUpDown = kChild | uds::SetBuddyInt | uds::AutoBuddy | uds::ArrowKeys;
constexpr std::uint32_t kText = kChild | ss::Left;
constexpr std::uint32_t kGroupBox = kChild | bs::GroupBox;

// Run On Login carries ws::Group, ending the radio buttons' group at Shuffle so the arrow keys
// stay between the two radios and the check boxes start a group of their own; the Manage label
// beside the small arrow button is the only text here with ss::Notify.
constexpr ControlTemplate kControls[] = {
    {idc::StartButton, ControlKind::DefaultPushButton, u"Start", 63, 216, 43, 14,
     kChild | ws::TabStop | bs::DefPushButton},
    {idc::PreviousButton, ControlKind::PushButton, u"", 14, 216, 43, 14, kIconButton},
    {idc::NextButton, ControlKind::PushButton, u"", 161, 216, 43, 14, kIconButton},
    {idc::PauseButton, ControlKind::PushButton, u"", 112, 216, 43, 14, kIconButton},
    {idc::HideButton, ControlKind::PushButton, u"Hide", 7, 253, 60, 14, kButton},
    {idc::AboutButton, ControlKind::PushButton, u"About", 244, 253, 60, 14, kButton},
    {idc::AddButton, ControlKind::PushButton, u"Add", 238, 22, 60, 14, kButton},
    {idc::DirectoryListBox, ControlKind::ListBox, u"", 15, 23, 208, 45,
     kChild | ws::TabStop | ws::VScroll | ws::Border | lbs::Notify | lbs::Sort | lbs::NoIntegralHeight},
    {idc::RemoveButton, ControlKind::PushButton, u"Remove", 238, 37, 60, 14, kButton},
    {idc::ClearListButton, ControlKind::PushButton, u"Clear List", 238, 52, 60, 14, kButton},
    {idc::PositionCombo, ControlKind::ComboBox, u"", 22, 104, 56, 30,
     kChild | ws::TabStop | ws::VScroll | cbs::DropDownList},
    // The two radio buttons make a group of their own: the checked one is the tab
    // stop and the arrow keys move between the two, checking the one they reach.
    {idc::ByNameRadio, ControlKind::RadioButton, u" By Name", 127, 99, 46, 10, kRadio | ws::Group},
    {idc::ShuffleRadio, ControlKind::RadioButton, u" Shuffle", 127, 117, 41, 10, kRadio},
    {idc::RunOnLoginCheck, ControlKind::CheckBox, u" Run On Login", 230, 99, 61, 10, kCheck | ws::Group},
    {idc::HideLoadingCheck, ControlKind::CheckBox, u" Hide Loading", 230, 111, 59, 10, kCheck},
    {idc::SubDirectoriesCheck, ControlKind::CheckBox, u" Include SubDires", 230, 123, 67, 10, kCheck},
    {idc::ManageArrow, ControlKind::PushButton, u"", 229, 138, 10, 10, kButton},
    {idc::OpenImageButton, ControlKind::PushButton, u"", 232, 176, 27, 20, kIconButton},
    {idc::OpenDirectoryButton, ControlKind::PushButton, u"", 269, 176, 27, 20, kIconButton},
    {idc::HoursEdit, ControlKind::Edit, u"", 231, 216, 20, 14, kNumberEdit},
    {idc::HoursUpDown, ControlKind::UpDown, u"", 251, 216, 11, 14, kUpDown},
    {idc::MinutesEdit, ControlKind::Edit, u"", 266, 216, 16, 14, kNumberEdit},
    {idc::MinutesUpDown, ControlKind::UpDown, u"", 282, 216, 11, 14, kUpDown},
    {idc::MoveUpButton, ControlKind::PushButton, u"", 223, 23, 10, 23, kIconButton},
    {idc::MoveDownButton, ControlKind::PushButton, u"", 223, 45, 10, 23, kIconButton},
    {idc::CurrentName, ControlKind::Text, u"", 60, 40, 168, 8, kText},
    {idc::Static, ControlKind::GroupBox, u"Position:", 8, 85, 87, 68, kGroupBox},
    {idc::Static, ControlKind::EtchedHorizontalLine, u"", 4, 171, 303, 1, kChild | ss::EtchedHorz},
    {idc::StateText, ControlKind::Text, u"Static", 19, 179, 180, 28, kChild | ss::Center},
    {idc::FilesGroup, ControlKind::GroupBox, u"Files: .bmp, .jpg, .jpeg", 8, 7, 295, 68, kGroupBox},
    {idc::Static, ControlKind::GroupBox, u"Sort:", 112, 85, 87, 68, kGroupBox},
    {idc::Static, ControlKind::GroupBox, u"Settings:", 215, 85, 87, 68, kGroupBox},
    {idc::Static, ControlKind::EtchedHorizontalLine, u"", 5, 235, 303, 1, kChild | ss::EtchedHorz},
    {idc::IntervalLabel, ControlKind::Text, u"Hours        Minutes", 232, 205, 63, 8, kText},
    {idc::Static, ControlKind::EtchedVerticalLine, u"", 219, 174, 1, 60, kChild | ss::EtchedVert},
    {idc::CurrentLabel, ControlKind::Text, u"Current BG:", 19, 40, 39, 8, kText},
    {idc::CurrentFrame, ControlKind::BlackFrame, u"", 15, 37, 216, 14, kChild | ss::BlackFrame},
    {idc::ManageLabel, ControlKind::Text, u"Manage", 242, 139, 25, 8, kChild | ss::LeftNoWordWrap | ss::Notify},
};

} // namespace

// Joining u"" with the product macro makes the caption one UTF-16 literal; the 311 by 274 popup
// has a system menu and a minimise box but no thick frame.
extern const DialogTemplate kMainDialogTemplate = {
    idd::Main,
    u"" ZARVO_PRODUCT_NAME,
    u"MS Shell Dlg",
    8,
    311,
    274,
    ds::ShellFont | ds::ModalFrame | ws::Popup | ws::Caption | ws::SysMenu | ws::MinimizeBox,
    0,
    kControls,
};

} // namespace zarvo

/*
 * Runs the Options dialog. When the window opens, it reads the stored options into options_, sets
 * one check box for each, and fills in a note on formats this machine cannot decode. OK collects
 * the boxes into a new ProgramOptions and writes it to the current user's settings key; only a
 * successful write updates options_ and closes the dialog. Cancel closes it and writes nothing.
 */
#include "ui/COptionsDlg.h"

#include "platform/UserInterface.h"
#include "settings/RegistryKey.h"
#include "settings/SettingsKeys.h"

namespace zarvo {

namespace {
constexpr std::uint32_t kReadWrite = access::Read | access::Write;
} // namespace

COptionsDlg::COptionsDlg(Registry& registry, UserInterface& ui, const PictureFormats& decodable)
    : registry_(registry), ui_(ui), decodable_(decodable) {
    OnMessage(msg::InitDialog, [this](const Message&) -> std::intptr_t {
        options_ = ReadStoredProgramOptions(registry_);
        DialogWindow& w = *window();
        // Any nonzero stored value shows as checked.
        w.SetCheck(idc::FormatsCheck, options_.Formats != 0);
        w.SetCheck(idc::WatchCheck, options_.Watch != 0);
        w.SetCheck(idc::ResumeCheck, options_.Resume != 0);
        w.SetCheck(idc::OnWakeCheck, options_.OnWake != 0);
        w.SetCheck(idc::PerScreenCheck, options_.PerScreen != 0);
        const WString note = MissingCodecsNote(decodable_);
        w.SetItemText(idc::FormatsNote, note);
        // The note is hidden when every offered format can be read, so no blank line stays
        // visible.
        w.ShowItem(idc::FormatsNote, !note.empty());
        w.CenterOnOwnerOrScreen();
        return 1;
    });
    OnAnyCommand(cmd::Ok, [this](const Message&) -> std::intptr_t {
        if (Save()) {
            window()->EndModal(cmd::Ok);
        }
        return 0;
    });
    OnAnyCommand(cmd::Cancel, [this](const Message&) -> std::intptr_t {
        window()->EndModal(cmd::Cancel);
        return 0;
    });
}

WString COptionsDlg::MissingCodecsNote(const PictureFormats& decodable) {
    if (decodable.webp && decodable.avif) {
        return {};
    }
    // Example: with webp false and avif true this gives "WebP"; with both false, "WebP and AVIF".
    // When both are true, the function has already returned.
    const WString formats = !decodable.webp && !decodable.avif ? u"WebP and AVIF" : !decodable.webp ? u"WebP" : u"AVIF";
    return u"No decoder for " + formats + u" is installed on this computer: those pictures are left out.";
}

bool COptionsDlg::Save() {
    ProgramOptions chosen;
    // Each box is written as 1 or 0, even if the stored value was some other nonzero number.
    chosen.Formats = window()->IsChecked(idc::FormatsCheck) ? 1 : 0;
    chosen.Watch = window()->IsChecked(idc::WatchCheck) ? 1 : 0;
    chosen.Resume = window()->IsChecked(idc::ResumeCheck) ? 1 : 0;
    chosen.OnWake = window()->IsChecked(idc::OnWakeCheck) ? 1 : 0;
    chosen.PerScreen = window()->IsChecked(idc::PerScreenCheck) ? 1 : 0;
    RegistryKey key(registry_);
    if (key.Open(hkey::CurrentUser, keys::Settings, kReadWrite) != regerr::Success ||
        !WriteProgramOptions(key, chosen)) {
        // The dialog stays open, so the choice is not lost with the message.
        ui_.ShowMessage(window(), texts::SettingsWriteFailed, texts::Caption, mb::Ok | mb::IconError);
        return false;
    }
    // options_ changes only after the write succeeds, so options() never reports a choice that
    // failed to reach the key.
    options_ = chosen;
    return true;
}

} // namespace zarvo

/*
 * Builds the main dialog's message map, which wires buttons, check boxes, radios, edits and menu
 * ids to member actions, and holds those actions. Most actions check running_ and job_ first, so
 * buttons that only make sense during a change do nothing while it is stopped. Each settings
 * change opens key_ afresh, writes one value and reports a failed write in a message box.
 * PreTranslate filters the space bar before dispatch. OnIdle reloads the directory list when the
 * stored settings key has changed.
 */
#include "app/ProgramServices.h"
#include "common/PathText.h"
#include "export/ExportCommand.h"
#include "platform/DialogHost.h"
#include "platform/SystemInfo.h"
#include "platform/UserInterface.h"
#include "settings/RunAtLogin.h"
#include "settings/SettingsKeys.h"
#include "ui/CAboutDlg.h"
#include "ui/CMainDlg.h"
#include "ui/COptionsDlg.h"
#include "ui/ControlIds.h"
#include "ui/DialogTemplate.h"

namespace zarvo {

namespace {
// The access mask that OpenSettingsKey asks for, since the settings are both read and written
// here.
constexpr std::uint32_t kReadWrite = access::Read | access::Write;
} // namespace

void CMainDlg::MapCommands() {
    // Binds one member action to several ids for the Clicked code; the arrow and its label both
    // open the manage menu this way.
    const auto click = [this](std::initializer_list<int> ids, void (CMainDlg::*action)()) {
        OnCommand(ids, notify::Clicked, [this, action](const Message&) -> std::intptr_t {
            (this->*action)();
            return 0;
        });
    };
    // Turns any callable into a Handler that answers 0. The callable is moved into the handler, so
    // it lives as long as the map entry.
    const auto run = [](std::function<void()> action) {
        return [action = std::move(action)](const Message&) -> std::intptr_t {
            action();
            return 0;
        };
    };
    OnCommand(idc::DirectoryListBox, notify::ListDoubleClick, run([this] { directories_->OpenSelectedDirectory(); }));
    OnCommand(idc::AddButton, notify::Clicked, run([this] { directories_->AddDirectory(); }));
    OnCommand(idc::MoveUpButton, notify::Clicked, run([this] { directories_->MoveDirectoryUp(); }));
    OnCommand(idc::MoveDownButton, notify::Clicked, run([this] { directories_->MoveDirectoryDown(); }));
    // While a change runs, this button shows the backgrounds list window instead of removing a
    // directory.
    OnCommand(idc::RemoveButton, notify::Clicked, run([this] {
                  if (running_) {
                      ShowBackgroundsList();
                  } else {
                      directories_->RemoveSelectedDirectory();
                  }
              }));
    OnCommand(idc::ClearListButton, notify::Clicked, run([this] { directories_->ClearDirectories(); }));
    OnCommand(idc::PositionCombo, notify::ComboSelChange, run([this] { PositionChanged(); }));
    // The radios are not automatic, so SetSort checks one and clears the other itself; 0 is by
    // name and 1 is shuffle.
    OnCommand(idc::ByNameRadio, notify::Clicked, run([this] { SetSort(0); }));
    OnCommand(idc::ShuffleRadio, notify::Clicked, run([this] { SetSort(1); }));
    OnCommand(idc::HideLoadingCheck, notify::Clicked, run([this] { ToggleFlag(settings_.Loading, keys::Loading); }));
    OnCommand(idc::SubDirectoriesCheck, notify::Clicked, run([this] { ToggleFlag(settings_.SubDir, keys::SubDir); }));
    OnCommand(idc::RunOnLoginCheck, notify::Clicked, run([this] {
                  RunAtLogin::ToggleRunOnLogin(settings_, services_.registry, services_.ui, window(), ProgramPath());
              }));
    click({idc::ManageArrow, idc::ManageLabel}, &CMainDlg::ShowManageMenu);
    // Menu ids match any notification code, because the map only has to tell the chosen item.
    OnAnyCommand(idm::Options, run([this] { Options(); }));
    OnAnyCommand(idm::Export, run([this] { Export(); }));
    OnAnyCommand(idm::Clear, run([this] { Clear(); }));
    click({idc::StartButton}, &CMainDlg::StartOrStop);
    OnCommand(idc::PreviousButton, notify::Clicked, run([this] {
                  if (running_ && job_) {
                      job_->job().ShowPreviousBackground();
                  }
              }));
    click({idc::PauseButton}, &CMainDlg::PauseOrResume);
    OnCommand(idc::NextButton, notify::Clicked, run([this] {
                  if (running_ && job_) {
                      job_->job().ShowNextBackground();
                  }
              }));
    OnCommand(idc::OpenDirectoryButton, notify::Clicked, run([this] { OpenCurrent(true); }));
    OnCommand(idc::OpenImageButton, notify::Clicked, run([this] { OpenCurrent(false); }));
    // Every step of the up-down is allowed.
    OnNotify(idc::MinutesUpDown, notify::UpDownDelta, [](const Message&) -> std::intptr_t { return 0; });
    // Changes to the edit are handled by reading the up-down's position, not the edit's text.
    OnCommand(idc::MinutesEdit, notify::EditChange,
              run([this] { IntervalChanged(idc::MinutesEdit, idc::MinutesUpDown, settings_.Minutes, keys::Minutes); }));
    OnCommand(idc::HoursEdit, notify::EditChange,
              run([this] { IntervalChanged(idc::HoursEdit, idc::HoursUpDown, settings_.Hours, keys::Hours); }));
    click({idc::HideButton}, &CMainDlg::Hide);
    click({idc::AboutButton}, &CMainDlg::About);
}

// Clearing wParam leaves the message without the Space key. The function returns false in every
// case, so the message goes on to normal processing.
bool CMainDlg::PreTranslate(Message& message) {
    // The space bar never presses a push button here (Enter does). It still
    // flips a check box and picks a sort order: without it, a keyboard alone
    // could not reach them.
    if (message.wParam == key::Space && !SpaceWorksOn(window() != nullptr ? window()->FocusedItem() : 0)) {
        message.wParam = 0;
    }
    return false;
}

bool CMainDlg::SpaceWorksOn(int id) {
    switch (id) {
    case idc::RunOnLoginCheck:
    case idc::HideLoadingCheck:
    case idc::SubDirectoriesCheck:
    case idc::ByNameRadio:
    case idc::ShuffleRadio:
        return true;
    default:
        return false;
    }
}

// Returns false in every case. It reloads the list only when the registry change count differs
// from the last one seen. For example, with 3 stored and 4 now, it refreshes and stores 4, and the
// next idle pass does nothing.
bool CMainDlg::OnIdle() {
    // Only the stopped layout shows the list; a change there is made on the
    // stored list in any case.
    if (window() == nullptr || running_ || !directories_ || !window()->IsVisible()) {
        return false;
    }
    const std::uint64_t changes = services_.registry.ChangeCount(hkey::CurrentUser, keys::Settings);
    if (changes != settingsChanges_) {
        settingsChanges_ = changes;
        directories_->RefreshFromStored();
    }
    return false;
}

bool CMainDlg::OpenSettingsKey() {
    // Counts as opened only on regerr::Success; every caller treats any other result as a failed
    // write.
    return key_.Open(hkey::CurrentUser, keys::Settings, kReadWrite) == regerr::Success;
}

void CMainDlg::SettingsWriteFailed() {
    services_.ui.ShowMessage(window(), texts::SettingsWriteFailed, texts::Caption, mb::Ok | mb::IconError);
}

// Starting needs at least one directory; otherwise the user is warned and nothing changes.
void CMainDlg::StartOrStop() {
    if (running_) {
        EnterStoppedState(true);
    } else if (!HasDirectories()) {
        services_.ui.ShowMessage(window(), u"There is no directory to use!", texts::Caption, mb::Ok | mb::IconWarning);
    } else {
        EnterRunningState();
    }
}

void CMainDlg::PauseOrResume() {
    if (!running_ || !job_) {
        return;
    }
    // The branch reads the old paused_ value, and paused_ flips only at the end. While paused, the
    // changer is stopped and the countdown text is zeroed.
    if (!paused_) {
        window()->SetItemIcon(idc::PauseButton, idi::Resume, -1);
        job_->job().StopChanger();
        window()->SetItemText(idc::StateText, u"00 : 00 : 00");
    } else {
        window()->SetItemIcon(idc::PauseButton, idi::Pause, -1);
        job_->job().Resume();
    }
    paused_ = !paused_;
}

// Several resume messages can arrive for one wake. Only the first one within kOneWake of the last
// change triggers a change. With changes at 100 s and resumes at 103 s and 106 s, the 103 s
// message is ignored and 106 s changes again.
void CMainDlg::SessionResumed() {
    // A wake and the unlock after it, told by logind, the screen saver or
    // Windows, are all one return of the user: one picture within this long.
    constexpr Clock::Duration kOneWake = std::chrono::seconds(5);
    // Not while the scan still brings the first picture, nor after Esc ended the countdown.
    if (!running_ || paused_ || !job_ || !job_->job().ChangesOnWake() || !job_->job().IsCounting()) {
        return;
    }
    const Clock::Duration now = services_.clock.Now();
    if (lastWakeChange_ && now - *lastWakeChange_ < kOneWake) {
        return;
    }
    // The time is recorded only when a change is made, so ignored messages do not extend the
    // window.
    lastWakeChange_ = now;
    job_->job().ChangeAfterWake();
}

// Takes the picture currently shown by the job. It opens the directory that holds it, or the
// picture itself, and does nothing when there is no current picture.
void CMainDlg::OpenCurrent(bool directory) {
    if (!running_ || !job_) {
        return;
    }
    const auto current = job_->job().Current();
    if (!current) {
        return;
    }
    const WString path = current->Text();
    if (directory) {
        services_.ui.OpenPath(DirectoryOf(path));
    } else {
        CBGListDlg::OpenPicture(services_.ui, window(), path);
    }
}

void CMainDlg::ShowBackgroundsList() {
    if (job_ && job_->listWindow() != nullptr) {
        job_->listWindow()->Show(ShowCommand::Show);
    }
}

// If the key cannot be opened, the radios and settings_.Sort stay as they were.
void CMainDlg::SetSort(int mode) {
    if (!OpenSettingsKey()) {
        SettingsWriteFailed();
        return;
    }
    window()->SetCheck(idc::ByNameRadio, mode == 0);
    window()->SetCheck(idc::ShuffleRadio, mode == 1);
    settings_.Sort = static_cast<std::uint32_t>(mode);
    key_.SetDword(keys::Sort, settings_.Sort);
}

void CMainDlg::ToggleFlag(std::uint32_t& flag, const char16_t* name) {
    // Any nonzero value becomes 0 and 0 becomes 1.
    flag = flag != 0 ? 0 : 1;
    if (!OpenSettingsKey() || key_.SetDword(name, flag) != regerr::Success) {
        SettingsWriteFailed();
    }
}

void CMainDlg::PositionChanged() {
    const int index = window()->ComboSelection(idc::PositionCombo);
    // Any selection outside 1 to 4, including -1 for none, is stored as position 0.
    settings_.Position = index >= 1 && index <= 4 ? static_cast<std::uint32_t>(index) : 0;
    if (!OpenSettingsKey()) {
        SettingsWriteFailed();
        return;
    }
    key_.SetDword(keys::Position, settings_.Position);
    // A running job takes the new position at once; otherwise it is only stored.
    if (running_ && job_) {
        job_->job().SetPosition(static_cast<WallpaperPosition>(settings_.Position));
    }
}

// Ignores edit changes until upDownsReady_ is set. Only the low 16 bits of the up-down's position
// are kept, read as signed, so 0x001E gives 30.
void CMainDlg::IntervalChanged(int editId, int upDownId, std::uint32_t& value, const char16_t* name) {
    if (!upDownsReady_) {
        return;
    }
    const int position = static_cast<std::int16_t>(window()->UpDownPos(upDownId) & 0xFFFF);
    // An unchanged value stops here. If the host reports the rewrite below as another EditChange,
    // this check ends that round.
    if (static_cast<std::uint32_t>(position) == value) {
        return;
    }
    value = static_cast<std::uint32_t>(position);
    // The edit is rewritten with the up-down's number, so it shows exactly the value that was
    // stored.
    window()->SetItemText(editId, ToDecimal(position));
    if (!OpenSettingsKey() || key_.SetDword(name, value) != regerr::Success) {
        SettingsWriteFailed();
    }
}

// Copies the manage menu's template items with their ids and opens the popup at the bottom-left
// corner of the arrow's screen rectangle.
void CMainDlg::ShowManageMenu() {
    const MenuTemplate* menu = FindMenuTemplate(idm::Manage);
    if (menu == nullptr) {
        return;
    }
    std::vector<MenuItem> items;
    for (const MenuTemplateItem& item : menu->items) {
        items.push_back({item.id, item.text});
    }
    const ScreenRect arrow = window()->ItemScreenRect(idc::ManageArrow);
    services_.host.TrackPopupMenu(*window(), items, {arrow.left, arrow.bottom});
}

void CMainDlg::Export() {
    // The export is told whether run-on-login is set in the current settings.
    ExportCommand(services_.registry, services_.ui).Run(window(), settings_.RunOnLogin != 0);
}

void CMainDlg::Clear() {
    // The window is destroyed only when ClearAllSettings returns true; the program then posts a
    // quit with code 2.
    if (RunAtLogin::ClearAllSettings(true, key_, services_.ui, window())) {
        window()->Destroy();
        // Once the window has gone, which ends the job: no change records after this.
        session_.resume().Remove();
        services_.host.PostQuit(2);
    }
}

// The decodable formats are taken once, before the options dialog opens. The files label is
// refreshed only when the dialog ends with Ok.
void CMainDlg::Options() {
    const PictureFormats decodable = services_.system.DecodableFormats();
    COptionsDlg options(services_.registry, services_.ui, decodable);
    if (services_.host.RunModal(idd::Options, options, window()) == cmd::Ok) {
        ShowCollectedExtensions();
    }
}

ProgramOptions CMainDlg::StoredOptions() {
    return ReadStoredProgramOptions(services_.registry);
}

PictureFormats CMainDlg::DecodableWhenAsked() {
    // When the stored options have Formats at 0, the system is not asked and empty formats are
    // used.
    return StoredOptions().Formats != 0 ? services_.system.DecodableFormats() : PictureFormats{};
}

void CMainDlg::ShowCollectedExtensions() {
    window()->SetItemText(idc::FilesGroup,
                          PictureExtensions(StoredOptions().Formats != 0, DecodableWhenAsked()).FilesLabel());
}

// aboutOpen_ is true only while the modal About dialog runs. Its owner is the host's active
// window, not this dialog.
void CMainDlg::About() {
    aboutOpen_ = true;
    CAboutDlg about;
    services_.host.RunModal(idd::About, about, services_.host.ActiveWindow());
    aboutOpen_ = false;
}

} // namespace zarvo

#include "app/ProgramServices.h"
#include "common/PathText.h"
#include "export/ExportCommand.h"
#include "platform/DialogHost.h"
#include "platform/UserInterface.h"
#include "settings/RunAtLogin.h"
#include "settings/SettingsKeys.h"
#include "ui/CAboutDlg.h"
#include "ui/CMainDlg.h"
#include "ui/DialogTemplate.h"

namespace zarvo {

namespace {
constexpr std::uint32_t kReadWrite = access::Read | access::Write;
constexpr int kExport = 32781;
constexpr int kClear = 32780;
} // namespace

void CMainDlg::MapCommands() {
    const auto click = [this](std::initializer_list<int> ids, void (CMainDlg::*action)()) {
        OnCommand(ids, notify::Clicked, [this, action](const Message&) -> std::intptr_t {
            (this->*action)();
            return 0;
        });
    };
    const auto run = [](std::function<void()> action) {
        return [action = std::move(action)](const Message&) -> std::intptr_t {
            action();
            return 0;
        };
    };
    OnCommand(DirectoryList::ListBoxId, notify::ListDoubleClick,
              run([this] { directories_->OpenSelectedDirectory(); }));
    OnCommand(1000, notify::Clicked, run([this] { directories_->AddDirectory(); }));
    OnCommand(1031, notify::Clicked, run([this] { directories_->MoveDirectoryUp(); }));
    OnCommand(1032, notify::Clicked, run([this] { directories_->MoveDirectoryDown(); }));
    OnCommand(1002, notify::Clicked, run([this] {
                  if (running_) {
                      ShowBackgroundsList();
                  } else {
                      directories_->RemoveSelectedDirectory();
                  }
              }));
    OnCommand(1003, notify::Clicked, run([this] { directories_->ClearDirectories(); }));
    OnCommand(1036, notify::ComboSelChange, run([this] { PositionChanged(); }));
    OnCommand(4005, notify::Clicked, run([this] { SetSort(0); }));
    OnCommand(4006, notify::Clicked, run([this] { SetSort(1); }));
    OnCommand(1010, notify::Clicked, run([this] { ToggleFlag(settings_.Loading, keys::Loading); }));
    OnCommand(1013, notify::Clicked, run([this] { ToggleFlag(settings_.SubDir, keys::SubDir); }));
    OnCommand(1009, notify::Clicked, run([this] {
                  RunAtLogin::ToggleRunOnLogin(settings_, services_.registry, services_.ui, window(), ProgramPath());
              }));
    click({1037, 1038}, &CMainDlg::ShowManageMenu);
    OnAnyCommand(kExport, run([this] { Export(); }));
    OnAnyCommand(kClear, run([this] { Clear(); }));
    click({1109}, &CMainDlg::StartOrStop);
    OnCommand(1118, notify::Clicked, run([this] {
                  if (running_ && job_) {
                      job_->job().ShowPreviousBackground();
                  }
              }));
    click({1117}, &CMainDlg::PauseOrResume);
    OnCommand(1119, notify::Clicked, run([this] {
                  if (running_ && job_) {
                      job_->job().ShowNextBackground();
                  }
              }));
    OnCommand(1127, notify::Clicked, run([this] { OpenCurrent(true); }));
    OnCommand(1126, notify::Clicked, run([this] { OpenCurrent(false); }));
    // Every step of the up-down is allowed.
    OnNotify(1114, notify::UpDownDelta, [](const Message&) -> std::intptr_t { return 0; });
    OnCommand(1111, notify::EditChange, run([this] { IntervalChanged(1111, 1114, settings_.Minutes, keys::Minutes); }));
    OnCommand(1115, notify::EditChange, run([this] { IntervalChanged(1115, 1116, settings_.Hours, keys::Hours); }));
    click({1113}, &CMainDlg::Hide);
    click({1112}, &CMainDlg::About);
}

bool CMainDlg::PreTranslate(Message& message) {
    // The space bar would press the focused button or flip the focused check
    // box; in this dialog it does nothing.
    if (message.wParam == key::Space) {
        message.wParam = 0;
    }
    return false;
}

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
    return key_.Open(hkey::CurrentUser, keys::Settings, kReadWrite) == regerr::Success;
}

void CMainDlg::SettingsWriteFailed() {
    services_.ui.ShowMessage(window(), texts::SettingsWriteFailed, texts::Caption, mb::Ok | mb::IconError);
}

void CMainDlg::StartOrStop() {
    if (running_) {
        EnterStoppedState(true);
    } else if (window()->ListCount(DirectoryList::ListBoxId) == 0) {
        services_.ui.ShowMessage(window(), u"There is no directory to use!", texts::Caption, mb::Ok | mb::IconWarning);
    } else {
        EnterRunningState();
    }
}

void CMainDlg::PauseOrResume() {
    if (!running_ || !job_) {
        return;
    }
    if (!paused_) {
        window()->SetItemIcon(1117, 208, -1);
        job_->job().StopChanger();
        window()->SetItemText(1110, u"00 : 00 : 00");
    } else {
        window()->SetItemIcon(1117, 207, -1);
        job_->job().Resume();
    }
    paused_ = !paused_;
}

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

void CMainDlg::SetSort(int mode) {
    if (!OpenSettingsKey()) {
        SettingsWriteFailed();
        return;
    }
    window()->SetCheck(4005, mode == 0);
    window()->SetCheck(4006, mode == 1);
    settings_.Sort = static_cast<std::uint32_t>(mode);
    key_.SetDword(keys::Sort, settings_.Sort);
}

void CMainDlg::ToggleFlag(std::uint32_t& flag, const char16_t* name) {
    flag = flag != 0 ? 0 : 1;
    if (!OpenSettingsKey() || key_.SetDword(name, flag) != regerr::Success) {
        SettingsWriteFailed();
    }
}

void CMainDlg::PositionChanged() {
    const int index = window()->ComboSelection(1036);
    settings_.Position = index >= 1 && index <= 4 ? static_cast<std::uint32_t>(index) : 0;
    if (!OpenSettingsKey()) {
        SettingsWriteFailed();
        return;
    }
    key_.SetDword(keys::Position, settings_.Position);
    if (running_ && job_) {
        job_->job().SetPosition(static_cast<WallpaperPosition>(settings_.Position));
    }
}

void CMainDlg::IntervalChanged(int editId, int upDownId, std::uint32_t& value, const char16_t* name) {
    if (!upDownsReady_) {
        return;
    }
    const int position = static_cast<std::int16_t>(window()->UpDownPos(upDownId) & 0xFFFF);
    if (static_cast<std::uint32_t>(position) == value) {
        return;
    }
    value = static_cast<std::uint32_t>(position);
    window()->SetItemText(editId, ToDecimal(position));
    if (!OpenSettingsKey() || key_.SetDword(name, value) != regerr::Success) {
        SettingsWriteFailed();
    }
}

void CMainDlg::ShowManageMenu() {
    const MenuTemplate* menu = FindMenuTemplate(ManageMenuId);
    if (menu == nullptr) {
        return;
    }
    std::vector<MenuItem> items;
    for (const MenuTemplateItem& item : menu->items) {
        items.push_back({item.id, item.text});
    }
    const ScreenRect arrow = window()->ItemScreenRect(1037);
    services_.host.TrackPopupMenu(*window(), items, {arrow.left, arrow.bottom});
}

void CMainDlg::Export() {
    ExportCommand(services_.registry, services_.ui).Run(window(), settings_.RunOnLogin != 0);
}

void CMainDlg::Clear() {
    if (RunAtLogin::ClearAllSettings(true, key_, services_.ui, window())) {
        window()->Destroy();
        services_.host.PostQuit(2);
    }
}

void CMainDlg::About() {
    aboutOpen_ = true;
    CAboutDlg about;
    services_.host.RunModal(CAboutDlg::TemplateId, about, services_.host.ActiveWindow());
    aboutOpen_ = false;
}

} // namespace zarvo

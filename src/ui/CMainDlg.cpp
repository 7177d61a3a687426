/*
 * Runs the main window. When it opens it loads or creates the settings, then switches between a
 * stopped state, where the folder list and options can be edited, and a running state, where one
 * CServiceDlg job changes the wallpaper. Each Stop or Close ends the job with the session's
 * deadline and destroys its window. The job is then kept in endedJob_ until the next Start or this
 * dialog's destruction, so its threads never lose what they use. Tray, session-end, screen and
 * resume messages go to the tray icon, the session object or the running job; a settings failure
 * at start goes through FatalSettingsEnd instead.
 */
#include "ui/CMainDlg.h"

#include "app/ProgramServices.h"
#include "common/PathText.h"
#include "common/Product.h"
#include "platform/Desktop.h"
#include "platform/DialogHost.h"
#include "platform/Dispatcher.h"
#include "platform/SystemInfo.h"
#include "platform/UserInterface.h"
#include "settings/RunAtLogin.h"
#include "settings/SettingsCopy.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "ui/ControlIds.h"

namespace zarvo {

namespace {

// Controls for editing the setup, shown and enabled only while stopped.
constexpr int kGroup1Shown[] = {idc::ClearListButton, idc::DirectoryListBox, idc::AddButton, idc::MoveDownButton,
                                idc::MoveUpButton};
constexpr int kGroup1Enabled[] = {
    idc::ByNameRadio,   idc::ShuffleRadio, idc::RunOnLoginCheck, idc::HideLoadingCheck, idc::SubDirectoriesCheck,
    idc::IntervalLabel, idc::HoursUpDown,  idc::HoursEdit,       idc::MinutesUpDown,    idc::MinutesEdit};
// Controls for the current picture and the change, shown and enabled only while running.
constexpr int kGroup2Shown[] = {idc::CurrentLabel, idc::CurrentFrame, idc::CurrentName};
constexpr int kGroup2Enabled[] = {idc::NextButton, idc::PauseButton, idc::PreviousButton, idc::OpenImageButton,
                                  idc::OpenDirectoryButton};

struct Tip {
    int id;
    const char16_t* text;
};

constexpr char16_t kManageTip[] = u"Export all settings to a registry file.\nClear all settings and exit.";

constexpr Tip kTips[] = {
    {idc::DirectoryListBox, u"Double click to open directory."},
    {idc::AddButton, u"Add background directory."},
    {idc::RemoveButton, u"Remove background directory."},
    {idc::ClearListButton, u"Remove all background directories."},
    {idc::RunOnLoginCheck, u"Run " ZARVO_PRODUCT_NAME " on login."},
    {idc::HideLoadingCheck, u"Hide scanning files dialog."},
    {idc::SubDirectoriesCheck, u"Search in sub-directories."},
    {idc::OpenImageButton, u"Open current image."},
    {idc::OpenDirectoryButton, u"Open current background directory."},
    {idc::MinutesEdit, u"Set Minute number , 0 --> 59\nIf Minutes = 0 and Hours = 0 time will be 30 seconds"},
    {idc::HoursEdit, u"Set Hour number , 0 --> 999\nIf Minutes = 0 and Hours = 0   time will be 30 seconds"},
    {idc::HideButton, u"Send the program to tray."},
    {idc::ManageLabel, kManageTip},
    {idc::ManageArrow, kManageTip},
};

// Each entry keeps a leading space and fits 10 characters with its terminator; the index is the
// stored Position value.
constexpr char16_t kPositions[][10] = {u" Center", u" Tile", u" Stretch", u" Fit", u" Fill"};

} // namespace

CMainDlg::CMainDlg(ProgramServices& services)
    : services_(services), key_(services.registry), session_(services, *this, *this) {
    MapMessages();
    MapCommands();
}

CMainDlg::~CMainDlg() {
    // The jobs' threads use what this dialog owns and what the program gave
    // it: none of them outlives it.
    job_.reset();
    endedJob_.reset();
    ScanJob::WaitForEndedJobs();
}

void CMainDlg::MapMessages() {
    OnMessage(msg::QueryEndSession, [this](const Message&) { return session_.QueryEndSession(); });
    OnMessage(msg::EndSession, [this](const Message& message) -> std::intptr_t {
        session_.EndSession(message.wParam != 0);
        return 0;
    });
    // The tray messages' codes are known only after Initialise registers them, so they are matched
    // by a test guarded by trayRegistered_ rather than by a fixed code.
    OnMatch([this](const Message& message) { return trayRegistered_ && message.code == trayMessage_; },
            [this](const Message& message) { return OnTray(message); });
    // When this registered message arrives, the icon is added again.
    OnMatch([this](const Message& message) { return trayRegistered_ && message.code == trayCreatedMessage_; },
            [this](const Message&) -> std::intptr_t {
                AddTrayIcon();
                return 0;
            });
    OnMessage(msg::InitDialog, [this](const Message&) { return Initialise(); });
    OnMessage(msg::Destroy, [this](const Message&) -> std::intptr_t {
        OnDestroyWindow();
        return 0;
    });
    // The countdown ticks only while it can be seen.
    OnMessage(msg::ShowWindow, [this](const Message& message) -> std::intptr_t {
        SetCountdownSeen(message.wParam != 0 && !window()->IsMinimized());
        return 0;
    });
    OnMessage(msg::Size, [this](const Message& message) -> std::intptr_t {
        SetCountdownSeen(message.wParam != msg::SizeMinimized && window()->IsVisible());
        return 0;
    });
    // Only a running job hears of a screen change.
    OnMessage(msg::ScreensChanged, [this](const Message&) -> std::intptr_t {
        if (running_ && job_) {
            job_->job().ScreensChanged();
        }
        return 0;
    });
    OnMessage(msg::SessionResumed, [this](const Message&) -> std::intptr_t {
        SessionResumed();
        return 0;
    });
    // Ends the job and returns to the stopped state without the old-wallpaper question.
    OnMessage(msg::ServiceAbort, [this](const Message&) -> std::intptr_t {
        EnterStoppedState(false);
        return 0;
    });
    for (int id : {cmd::Ok, cmd::Cancel}) {
        OnAnyCommand(id, [this, id](const Message&) -> std::intptr_t {
            Close(id);
            return 0;
        });
    }
}

std::intptr_t CMainDlg::Initialise() {
    DialogWindow& w = *window();
    FontRequest marlett;
    marlett.face = u"Marlett";
    marlett.pointSize = 10;
    // "6" is Marlett's down arrow. Desktops without that font (every Linux
    // desktop, Wine) get the arrow as a character of the dialog's own font.
    w.SetItemText(idc::ManageArrow, w.SetItemFont(idc::ManageArrow, marlett) ? u"6" : u"\u25BC");

    // Fit and Fill, the last two of kPositions, are offered only where the desktop knows them.
    const int positions = services_.desktop.KnowsFitAndFill() ? 5 : 3;
    for (int i = 0; i < positions; ++i) {
        w.ComboInsert(idc::PositionCombo, i, kPositions[i]);
    }

    // The directory list shares key_ with the store, so it must exist before the store reads
    // through it.
    directories_.emplace(w, key_, services_.ui, services_.system);
    SettingsStore store(key_, *directories_, ProgramPath());
    // Any failed step of loading or creating the settings ends the program here, before any
    // control is filled.
    if (store.LoadOrCreateSettings(settings_) != 0) {
        FatalSettingsEnd();
        return 0;
    }

    w.SetItemIcon(idc::MoveUpButton, idi::MoveUp, 0);
    w.SetItemIcon(idc::MoveDownButton, idi::MoveDown, 0);
    w.SetItemIcon(idc::OpenImageButton, idi::OpenImage, 0);
    w.SetItemIcon(idc::OpenDirectoryButton, idi::OpenDirectory, 0);
    w.SetItemIcon(idc::PreviousButton, idi::Previous, -1);
    w.SetItemIcon(idc::PauseButton, idi::Pause, -1);
    w.SetItemIcon(idc::NextButton, idi::Next, -1);

    // A stored position the combo lacks leaves no selection, e.g. 4 where only 3 positions are
    // offered.
    w.ComboSetSelection(idc::PositionCombo,
                        settings_.Position < static_cast<std::uint32_t>(w.ComboCount(idc::PositionCombo))
                            ? static_cast<int>(settings_.Position)
                            : -1);
    // Sort 0 checks By Name and 1 checks Shuffle; any other value checks neither.
    w.SetCheck(idc::ByNameRadio, settings_.Sort == 0);
    w.SetCheck(idc::ShuffleRadio, settings_.Sort == 1);
    w.SetCheck(idc::RunOnLoginCheck, settings_.RunOnLogin != 0);
    w.SetCheck(idc::HideLoadingCheck, settings_.Loading != 0);
    w.SetCheck(idc::SubDirectoriesCheck, settings_.SubDir != 0);
    ShowCollectedExtensions();

    // Starts in the stopped state, with the current-picture group hidden and disabled.
    UpdateControls(false, false, true);

    tips_.Create(w);
    for (const Tip& tip : kTips) {
        tips_.AddTool(tip.id, tip.text);
    }

    w.UpDownSetRange(idc::HoursUpDown, 0, 999);
    w.UpDownSetPos(idc::HoursUpDown, static_cast<int>(settings_.Hours));
    // The edits' character limits match the ranges: 3 digits for up to 999 hours and 2 for up to
    // 59 minutes.
    w.EditSetLimit(idc::HoursEdit, 3);
    w.UpDownSetRange(idc::MinutesUpDown, 0, 59);
    w.UpDownSetPos(idc::MinutesUpDown, static_cast<int>(settings_.Minutes));
    w.EditSetLimit(idc::MinutesEdit, 2);
    upDownsReady_ = true;
    w.SetItemText(idc::MinutesEdit, ToDecimal(static_cast<std::int32_t>(settings_.Minutes)));
    w.SetItemText(idc::HoursEdit, ToDecimal(static_cast<std::int32_t>(settings_.Hours)));

    FontRequest startFont;
    startFont.pixelHeight = 17;
    startFont.averageWidth = 8;
    w.SetItemFont(idc::StartButton, startFont);
    w.SetItemText(idc::StartButton, u"Start");
    FontRequest stateFont;
    stateFont.pixelHeight = 40;
    stateFont.averageWidth = 14;
    w.SetItemFont(idc::StateText, stateFont);
    w.SetItemText(idc::StateText, u"Stopped");

    w.SetTitle(texts::Caption);
    w.CenterOnOwnerOrScreen();

    // The messages are registered before the icon is added, since the icon reports through
    // trayMessage_.
    trayMessage_ = services_.host.RegisterMessage(u"WM_TRAYICON");
    trayCreatedMessage_ = services_.host.RegisterMessage(kTrayCreatedMessage);
    trayRegistered_ = true;
    AddTrayIcon();

    if (AutoStart) {
        // Without a notification area the running program must still show
        // somewhere: a minimised window in the taskbar, not stealing the focus.
        // Where a minimised window has no such place, it is not shown at all;
        // a second start (or --show) brings it.
        if (!trayShown_ && services_.host.CanMinimize()) {
            w.Show(ShowCommand::ShowMinNoActive);
        }
        EnterRunningState();
    } else {
        w.Show(ShowCommand::ShowDefault);
    }
    return 1;
}

// trayShown_ records whether the host took the icon. Without it, an automatic start shows a
// minimised window where the host can minimise.
void CMainDlg::AddTrayIcon() {
    trayShown_ = services_.host.TrayAdd(*window(), trayMessage_, idi::Program, TrayTip);
}

void CMainDlg::FatalSettingsEnd() {
    // Nothing is cleared without a copy to go back to.
    const bool copied =
        KeepSettingsCopy(services_.registry, services_.system, services_.files, services_.ui).has_value();
    // The message is shown whether or not a copy was kept; the settings are cleared only when
    // there is a copy.
    services_.ui.ShowMessage(window(), texts::SettingsWriteFailed, texts::Caption, mb::Ok | mb::IconError);
    if (copied) {
        RunAtLogin::ClearAllSettings(false, key_, services_.ui, window());
    }
    window()->Destroy();
    services_.host.PostQuit(2);
    services_.host.PostQuit(0);
}

// show applies to each group chosen by group1 and group2; touching group 2 also clears the current
// picture's name.
void CMainDlg::UpdateControls(bool show, bool group1, bool group2) {
    DialogWindow& w = *window();
    if (group1) {
        for (int id : kGroup1Shown) {
            w.ShowItem(id, show);
        }
        for (int id : kGroup1Enabled) {
            w.EnableItem(id, show);
        }
    }
    if (group2) {
        w.SetItemText(idc::CurrentName, u"");
        for (int id : kGroup2Shown) {
            w.ShowItem(id, show);
        }
        for (int id : kGroup2Enabled) {
            w.EnableItem(id, show);
        }
    }
    w.Redraw();
}

void CMainDlg::EnterRunningState() {
    session_.oldWallpaper().ChangeBegins();
    running_ = true;
    paused_ = false;
    // Hides the setup controls and shows the current-picture ones; Start becomes Stop and Remove
    // becomes BG List.
    UpdateControls(false, true, false);
    UpdateControls(true, false, true);
    window()->SetItemText(idc::StartButton, u"Stop");
    window()->SetItemText(idc::RemoveButton, u"BG List");
    // No call of the last job's can be running now: its window went at its Stop.
    endedJob_.reset();
    const ScanJob::Services jobServices{
        services_.registry,          services_.reader, session_.applier(), services_.ui,
        services_.host.dispatcher(), services_.clock,  session_.resume(),  DecodableWhenAsked()};
    // A fresh job for each Start, built on the session's applier and resume state and on this
    // dialog. Its window is created modeless from the Loading template and owned by the main
    // window.
    job_ = std::make_unique<CServiceDlg>(jobServices, services_.host, settings_, *this);
    services_.host.CreateModeless(idd::Loading, *job_, window());
    // The countdown ticks from the start only if the main window is on screen and not minimised.
    SetCountdownSeen(window()->IsVisible() && !window()->IsMinimized());
}

void CMainDlg::SetCountdownSeen(bool seen) {
    if (job_) {
        job_->job().SetCountdownSeen(seen);
    }
}

void CMainDlg::EnterStoppedState(bool askRestore) {
    running_ = false;
    paused_ = false;
    DialogWindow& w = *window();
    w.SetItemIcon(idc::PauseButton, idi::Pause, -1);
    UpdateControls(false, false, true);
    UpdateControls(true, true, false);
    w.SetItemText(idc::StateText, u"Stopped");
    w.SetItemText(idc::StartButton, u"Start");
    w.SetItemText(idc::RemoveButton, u"Remove");
    // The job ends after the controls change. The old-wallpaper question, when asked, comes only
    // after the job has ended, so no worker puts another picture over the restored one.
    EndJob();
    if (askRestore) {
        session_.oldWallpaper().Ask(window());
    }
}

void CMainDlg::EndJob() {
    if (job_) {
        // Moved out first, so job_ is already empty while this job ends.
        std::unique_ptr<CServiceDlg> ending = std::move(job_);
        if (const auto endBy = session_.endBy()) {
            // Before its window goes, which would end it without a deadline.
            ending->job().End(*endBy);
        }
        if (DialogWindow* jobWindow = ending->window()) {
            jobWindow->Destroy();
        }
        // Kept, not freed, because its threads may still use it; the next Start or the destructor
        // releases it.
        endedJob_ = std::move(ending);
    }
}

void CMainDlg::EndJobsBy(WorkerThread::Deadline deadline) {
    // The running job and the last ended one both get the same deadline.
    for (CServiceDlg* job : {job_.get(), endedJob_.get()}) {
        if (job != nullptr) {
            job->job().End(deadline);
        }
    }
}

void CMainDlg::Close(int id) {
    // The window is shown first, so the old-wallpaper question that may follow has a visible
    // owner.
    session_.BeginEnd();
    window()->Show(ShowCommand::Show);
    // The change ends before the old wallpaper may come back, so that no
    // worker of the job puts another one over it.
    EndJob();
    if (session_.oldWallpaper().Pending()) {
        session_.oldWallpaper().Ask(window());
    }
    window()->Destroy();
    // The command id that closed the dialog, OK or Cancel, becomes the quit code.
    services_.host.PostQuit(id);
}

void CMainDlg::OnDestroyWindow() {
    session_.oldWallpaper().DeleteSavedCopy();
    // The tray icon is deleted only once its messages were registered in Initialise; a fatal
    // settings end destroys the window before that.
    if (trayRegistered_) {
        services_.host.TrayDelete(*window());
    }
}

// Each of these setters does nothing while there is no window.
void CMainDlg::SetStateText(WStringView text) {
    if (window() != nullptr) {
        window()->SetItemText(idc::StateText, text);
    }
}

void CMainDlg::SetCurrentName(WStringView name) {
    if (window() != nullptr) {
        window()->SetItemText(idc::CurrentName, name);
    }
}

void CMainDlg::BringToFront() {
    if (window() != nullptr) {
        window()->BringToForeground();
    }
}

bool CMainDlg::HasDirectories() const {
    return window()->ListCount(idc::DirectoryListBox) != 0;
}

// A copy of the list box's texts, from top to bottom; it is empty without a window.
std::vector<WString> CMainDlg::DirectoryItems() const {
    std::vector<WString> items;
    if (window() != nullptr) {
        for (int i = 0; i < window()->ListCount(idc::DirectoryListBox); ++i) {
            items.push_back(window()->ListText(idc::DirectoryListBox, i));
        }
    }
    return items;
}

// The running module's path; SettingsStore compares it with the Run value.
WString CMainDlg::ProgramPath() const {
    return PathToText(services_.system.ModulePath());
}

} // namespace zarvo

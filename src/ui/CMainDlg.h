#pragma once

#include "common/Clock.h"
#include "common/Product.h"
#include "engine/JobViews.h"
#include "engine/PictureFormats.h"
#include "settings/AppSettings.h"
#include "settings/DirectoryList.h"
#include "settings/ProgramOptions.h"
#include "settings/RegistryKey.h"
#include "ui/CBalloon.h"
#include "ui/CServiceDlg.h"
#include "ui/ChangeControl.h"
#include "ui/Dialog.h"
#include "ui/SessionControl.h"

#include <memory>
#include <optional>

namespace zarvo {

struct ProgramServices;

// The program's settings window: the settings, the directory list, the tray
// icon, the change's state and, while the change runs, its job. What the run
// needs beside the window (the old wallpaper, the command line channel, the
// session's end) is its SessionControl's.
class CMainDlg : public Dialog, public MainDialogView, public ChangeControl {
public:
    static constexpr const char16_t* TrayTip = ProductName;

    // Its SessionControl records the wallpaper in place now, before any window exists.
    explicit CMainDlg(ProgramServices& services);
    ~CMainDlg() override;

    bool PreTranslate(Message& message) override;
    // Shows the folder list again when another session of the user changed it.
    bool OnIdle() override;

    void EnterRunningState();
    void EnterStoppedState(bool askRestore);
    void UpdateControls(bool show, bool group1, bool group2);

    // MainDialogView, for the running job.
    void SetStateText(WStringView text) override;
    void SetCurrentName(WStringView name) override;
    void BringToFront() override;
    std::vector<WString> DirectoryItems() const override;
    void ServiceAbort() override { EnterStoppedState(false); }

    // ChangeControl, for what the session does to the change.
    bool Running() const override { return running_; }
    bool Paused() const override { return paused_; }
    const AppSettings& settings() const override { return settings_; }
    ProgramOptions StoredOptions() override;
    ScanJob* RunningJob() override { return job_ ? &job_->job() : nullptr; }
    bool HasDirectories() const override;
    void StartChange() override { EnterRunningState(); }
    void StopChange() override { EnterStoppedState(false); }
    void PauseOrResume() override;
    // The computer woke or the session was unlocked: with OnWake on, a
    // running change that is not paused shows the next picture and counts
    // on, as the Resume button has it.
    void SessionResumed();
    void EndJobsBy(WorkerThread::Deadline deadline) override;

    bool AutoStart = false;
    bool AboutOpen() const { return aboutOpen_; }
    SessionControl& session() { return session_; }
    const OldWallpaperRecord& oldWallpaper() const { return session_.oldWallpaper().record(); }
    CServiceDlg* job() { return job_.get(); }
    unsigned trayMessage() const { return trayMessage_; }
    bool TrayShown() const { return trayShown_; }

private:
    // The controls the space bar still works on: check boxes and the sort choices.
    static bool SpaceWorksOn(int id);
    void MapMessages();
    void MapCommands();
    std::intptr_t Initialise();
    void FatalSettingsEnd();
    // Destroys the running job's window, which ends the job.
    void EndJob();
    void Close(int id);
    void OnDestroyWindow();
    std::intptr_t OnTray(const Message& message);
    std::vector<MenuItem> TrayMenuItems() const;
    void AddTrayIcon();

    void SetCountdownSeen(bool seen);
    void StartOrStop();
    void OpenCurrent(bool directory);
    void ShowBackgroundsList();
    void SetSort(int mode);
    void ToggleFlag(std::uint32_t& flag, const char16_t* name);
    void PositionChanged();
    void IntervalChanged(int editId, int upDownId, std::uint32_t& value, const char16_t* name);
    void ShowManageMenu();
    void Export();
    void Clear();
    void Hide();
    void About();
    void Options();
    // What the machine decodes beyond BMP, JPEG and PNG, asked only when the
    // stored Options want more formats: the question costs a look at every
    // installed codec on Windows.
    PictureFormats DecodableWhenAsked();
    // Names in the "Files:" label what the next Start collects.
    void ShowCollectedExtensions();
    bool OpenSettingsKey();
    void SettingsWriteFailed();
    WString ProgramPath() const;

    ProgramServices& services_;
    AppSettings settings_;
    RegistryKey key_;
    // Before the jobs, whose threads use its applier.
    SessionControl session_;
    std::optional<DirectoryList> directories_;
    CBalloon tips_;
    bool running_ = false;
    bool paused_ = false;
    bool aboutOpen_ = false;
    bool upDownsReady_ = false;
    unsigned trayMessage_ = 0;
    unsigned trayCreatedMessage_ = 0;
    std::uint64_t settingsChanges_ = 0;
    bool trayRegistered_ = false;
    bool trayShown_ = false;
    std::unique_ptr<CServiceDlg> job_;
    // When the last wake brought a picture (the Clock's time): the wake's
    // other tellings, which follow within moments, bring none.
    std::optional<Clock::Duration> lastWakeChange_;
    // A stopped job's window is gone, but a call of its own may still be on
    // the stack (its Cancel button stops the change): it is released at the next Start.
    std::unique_ptr<CServiceDlg> endedJob_;
};

} // namespace zarvo

#pragma once

#include "common/Product.h"
#include "engine/JobViews.h"
#include "engine/OldWallpaperRecord.h"
#include "engine/WallpaperApplier.h"
#include "settings/AppSettings.h"
#include "settings/DirectoryList.h"
#include "settings/RegistryKey.h"
#include "ui/CBalloon.h"
#include "ui/CServiceDlg.h"
#include "ui/Dialog.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zarvo {

struct ProgramServices;

// The program's settings window and the owner of everything that lives for
// the whole run: the settings, the directory list, the tray icon and, while
// the change runs, its job.
class CMainDlg : public Dialog, public MainDialogView {
public:
    static constexpr const char16_t* TrayTip = ProductName;

    // Records the wallpaper in place now, before any window exists.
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

    // Commands from outside the window (the command line): each does what its
    // button does but never asks a question. nullopt when done, otherwise why
    // it is refused in this state.
    // The change's answer comes once the desktop has taken the picture (or
    // not), from the thread that made it; a refusal comes at once.
    using ChangeAnswer = std::function<void(std::optional<std::string> refusal)>;
    void CommandChange(bool next, ChangeAnswer answer);
    std::optional<std::string> CommandPause(bool pause);
    std::optional<std::string> CommandStart();
    // Stops without the restore question and leaves the current picture, or
    // restores the old one when asked; restoring also works once stopped.
    std::optional<std::string> CommandStop(bool restore);
    void CommandShow();

    bool AutoStart = false;
    bool Running() const { return running_; }
    bool Paused() const { return paused_; }
    bool AboutOpen() const { return aboutOpen_; }
    const AppSettings& settings() const { return settings_; }
    const OldWallpaperRecord& oldWallpaper() const { return oldWallpaper_; }
    // After the message loop: ends what is left of the jobs and waits for
    // their threads, until the end's deadline. False when one is still
    // running (stuck in the file system): this dialog and the services must
    // then never be destroyed, as that thread still uses them.
    bool LetWorkersEnd();
    CServiceDlg* job() { return job_.get(); }
    unsigned trayMessage() const { return trayMessage_; }
    bool TrayShown() const { return trayShown_; }

private:
    void MapMessages();
    void MapCommands();
    std::intptr_t Initialise();
    void FatalSettingsEnd();
    // Destroys the running job's window, which ends the job.
    void EndJob();
    // The program is ending: from now on, nothing waits for a worker beyond
    // one deadline, however the end came about.
    void BeginEnd();
    void Close(int id);
    void AskRestore();
    std::intptr_t EndSession();
    void SessionOver();
    void OnDestroyWindow();
    std::intptr_t OnTray(const Message& message);
    std::vector<MenuItem> TrayMenuItems() const;
    void AddTrayIcon();

    void SetCountdownSeen(bool seen);
    void StartOrStop();
    void PauseOrResume();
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
    bool OpenSettingsKey();
    void SettingsWriteFailed();
    WString ProgramPath() const;

    ProgramServices& services_;
    AppSettings settings_;
    RegistryKey key_;
    WallpaperApplier applier_;
    OldWallpaperRecord oldWallpaper_;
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
    // A stopped job's window is gone, but a call of its own may still be on
    // the stack (its Cancel button stops the change): it is released at the next Start.
    std::unique_ptr<CServiceDlg> endedJob_;
    std::optional<WorkerThread::Deadline> endBy_;
};

} // namespace zarvo

#include "ui/CMainDlg.h"

#include "app/ProgramServices.h"
#include "platform/DialogHost.h"
#include "platform/Dispatcher.h"

namespace zarvo {

namespace {
constexpr char kStopped[] = "the change is stopped";
} // namespace

std::optional<std::string> CMainDlg::CommandChange(bool next) {
    if (!running_ || !job_) {
        return kStopped;
    }
    if (job_->job().IsScanning()) {
        return "the directories are still being scanned";
    }
    const bool shown = next ? job_->job().ShowNextBackground() : job_->job().ShowPreviousBackground();
    if (!shown) {
        return "no picture could be shown";
    }
    return std::nullopt;
}

std::optional<std::string> CMainDlg::CommandPause(bool pause) {
    if (!running_ || !job_) {
        return kStopped;
    }
    if (paused_ == pause) {
        return pause ? "the change is already paused" : "the change is not paused";
    }
    PauseOrResume();
    return std::nullopt;
}

std::optional<std::string> CMainDlg::CommandStart() {
    if (running_) {
        return "the change is already running";
    }
    if (window()->ListCount(idc::DirectoryListBox) == 0) {
        return "there is no directory to use";
    }
    EnterRunningState();
    return std::nullopt;
}

std::optional<std::string> CMainDlg::CommandStop(bool restore) {
    const bool wasRunning = running_;
    if (!wasRunning && (!restore || oldWallpaper_.WallpaperRestored)) {
        return "the change is already stopped";
    }
    if (wasRunning) {
        EnterStoppedState(false);
    }
    if (restore) {
        // After the answer: a restore that fails says so in a message box,
        // which must not hold the caller until someone closes it.
        oldWallpaper_.WallpaperRestored = true;
        services_.host.dispatcher().Post([this] {
            if (window() != nullptr) {
                applier_.RestoreOldWallpaper(oldWallpaper_, false, window());
            }
        });
    }
    return std::nullopt;
}

void CMainDlg::CommandShow() {
    window()->Show(ShowCommand::Restore);
    window()->BringToForeground();
}

} // namespace zarvo

/*
 * Answers remote commands to the main dialog. Each command returns std::nullopt on success or a
 * line of text saying why it was refused. CommandChange answers through its callback instead,
 * possibly later, once the job reports whether a picture was shown.
 */
#include "ui/CMainDlg.h"

#include "app/ProgramServices.h"
#include "platform/DialogHost.h"
#include "platform/Dispatcher.h"

#include <memory>

namespace zarvo {

namespace {
constexpr char kStopped[] = "the change is stopped";
} // namespace

void CMainDlg::CommandChange(bool next, ChangeAnswer answer) {
    if (!running_ || !job_) {
        answer(kStopped);
        return;
    }
    if (job_->job().IsScanning()) {
        answer("the directories are still being scanned");
        return;
    }
    // The answer is held in a shared_ptr, so every copy of done calls the same answer object.
    auto shared = std::make_shared<ChangeAnswer>(std::move(answer));
    const auto done = [shared](bool shown) {
        (*shared)(shown ? std::nullopt : std::optional<std::string>("no picture could be shown"));
    };
    const bool queued = next ? job_->job().ShowNextBackground(done) : job_->job().ShowPreviousBackground(done);
    // If the job did not queue the change, the failure is answered at once.
    if (!queued) {
        done(false);
    }
}

std::optional<std::string> CMainDlg::CommandPause(bool pause) {
    if (!running_ || !job_) {
        return kStopped;
    }
    // Asking for the state the change is already in is refused and not toggled.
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
    // A stopped change is refused only when no restore is asked or the restore has already
    // happened. For example, if it is stopped with restore true and WallpaperRestored false, it
    // goes on to restore.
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
            // The posted task can run after the window has gone, so it does nothing then.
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

#pragma once

#include "engine/WorkerThread.h"
#include "settings/ProgramOptions.h"

namespace zarvo {

struct AppSettings;
class ScanJob;

// The wallpaper change as the main dialog runs and shows it. Whatever starts,
// stops or pauses it from outside the dialog's own controls goes through
// here, so that the dialog's layout always shows the state the change is in.
class ChangeControl {
public:
    virtual ~ChangeControl() = default;

    virtual bool Running() const = 0;
    virtual bool Paused() const = 0;
    virtual const AppSettings& settings() const = 0;
    // The Options as stored, which the next Start takes.
    virtual ProgramOptions StoredOptions() = 0;
    // The running change's job; null while stopped.
    virtual ScanJob* RunningJob() = 0;
    virtual bool HasDirectories() const = 0;

    // The running layout and a new job; no directory check, no message.
    virtual void StartChange() = 0;
    // The stopped layout without the restore question; ends the job.
    virtual void StopChange() = 0;
    virtual void PauseOrResume() = 0;
    // Ends the running job and the one stopped last, whose threads may still
    // be at work, waiting for none of them beyond the deadline.
    virtual void EndJobsBy(WorkerThread::Deadline deadline) = 0;
};

} // namespace zarvo

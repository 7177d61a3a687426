#pragma once

#include "common/Text.h"
#include "engine/BackgroundList.h"
#include "engine/ChangeCountdown.h"
#include "engine/JobViews.h"
#include "engine/PictureFormats.h"
#include "engine/WallpaperPosition.h"
#include "engine/WorkerThread.h"

#include "platform/FolderWatcher.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace zarvo {

class Clock;
enum class ChangerStart;
class Dispatcher;
class DirectoryReader;
class Registry;
class ResumeRecord;
class UserInterface;
class WallpaperApplier;
struct AppSettings;

// One Start of the wallpaper change: the behaviour of the loading dialog.
// The job reads its settings, scans the directories on a thread of its own,
// orders and lists the images, applies the first one and hands over to the
// countdown; it then serves the commands on the running change until the
// main dialog ends it.
//
// Every member is called on the user-interface thread. The job's threads
// reach the windows only through the dispatcher, and what they post is
// dropped once the job has ended; they share the job's state, which lives
// until the last of them lets go of it, so the job object itself may be
// destroyed at any time after End.
class ScanJob {
public:
    struct Services {
        Registry& registry;
        DirectoryReader& reader;
        WallpaperApplier& applier;
        UserInterface& ui;
        Dispatcher& dispatcher;
        Clock& clock;
        // Where the change stopped, for the Resume setting.
        ResumeRecord& resume;
        // What the scan may collect beyond BMP, JPEG and PNG when asked to.
        PictureFormats decodable = {};
        // The most folders the Watch setting may watch one by one; the
        // others are read again before each change.
        std::size_t watchLimit = std::numeric_limits<std::size_t>::max();
    };

    // settings, the views and the applier must outlive the job's End; the
    // other services, the job's threads (WaitForEndedJobs).
    ScanJob(const Services& services, const AppSettings& settings, const JobViews& views);
    // Ends the job when that has not happened yet.
    ~ScanJob();
    ScanJob(const ScanJob&) = delete;
    ScanJob& operator=(const ScanJob&) = delete;

    // The loading dialog's start. Reads the settings, shows the loading
    // dialog unless hidden, writes "Please Wait" and starts the scan. False
    // when the settings are incomplete: the user has been told and the stop
    // request is on its way to the main dialog; nothing runs.
    bool Start();
    // The loading dialog is destroyed: a running scan stops at its next
    // entry, the countdown ends, and nothing the job's threads do later
    // reaches a window or the applier. Returns once no thread of the job is
    // inside the applier (waiting for the desktop at most, never for a message box),
    // or at the deadline: the job's threads still inside are then left behind,
    // each with its share of the job's state, and may yet reach the applier.
    void End(WorkerThread::Deadline deadline = WorkerThread::Deadline::max());
    bool HasEnded() const;

    // The loading dialog's Cancel button: cancels the scan and asks the main
    // dialog to stop. The job may be destroyed before this returns.
    void OnCancelButton();
    // Esc in the loading dialog: cancels the scan and the countdown without
    // telling the main dialog.
    void OnEscape();

    // ---- The commands on the running change ----

    // The change itself is made on another thread; done, when given, hears
    // whether the desktop took it, on that thread (see ChangeScheduler).
    bool ShowNextBackground(std::function<void(bool shown)> done = {});
    bool ShowPreviousBackground(std::function<void(bool shown)> done = {});
    // The backgrounds list's "Set Wallpaper" with the row that holds the
    // list's mark; -1 (no row marked) does nothing. With a picture for each
    // screen it goes on the screen that holds the point (the list window's).
    bool SetWallpaperFromRow(int row, int x = 0, int y = 0);
    void SetPosition(WallpaperPosition position);
    // Pause: the countdown ends and keeps the time left.
    void StopChanger();
    // Resume: the next background at once, then the countdown goes on from
    // the time left and counts the main dialog's interval after that.
    void Resume();
    // Whether the OnWake setting read at Start asks for a new picture after
    // the computer wakes or the session is unlocked.
    bool ChangesOnWake() const;
    // The user is back: the next background at once, then the main dialog's
    // whole interval from now.
    void ChangeAfterWake();
    // The desktop's screens came, went or moved (see ChangeScheduler).
    void ScreensChanged();

    // Whether the main dialog's countdown can be seen (shown, not
    // minimised); true until told. Unseen, the countdown sleeps until the
    // next change instead of waking every second.
    void SetCountdownSeen(bool seen);

    // The current background, for the commands that open it; empty until
    // the scan has applied the first one.
    // With a picture for each screen, the first screen's.
    std::optional<BackgroundList::Entry> Current() const;
    // What the last change put on each screen when there is more than one;
    // empty otherwise.
    std::vector<BackgroundList::Entry> ScreensShown() const;
    const BackgroundList& Backgrounds() const;
    // The countdown as ChangeCountdown keeps it (the time left after a pause).
    ChangeCountdown Countdown() const;
    // The seconds the countdown shows now, seen or not.
    std::int64_t SecondsLeft() const;
    bool IsCounting() const;
    bool IsScanning() const;
    // With the Watch setting, the folders watched and those left to be read
    // again before each change; empty without it.
    std::optional<FolderWatcher::Counts> WatchCounts() const;

    // For the end of the process, after the last job has ended: returns once
    // no thread of any job is left. Safe because nothing such a thread does
    // after the end of its job waits for the user-interface thread. At the
    // deadline, false: a thread is stuck (in the file system), and what the
    // jobs were given (the applier, the reader, the desktop...) must then
    // never be destroyed; the process ends without destroying them.
    static bool WaitForEndedJobs(WorkerThread::Deadline deadline = WorkerThread::Deadline::max());

private:
    struct State;
    static void ScanThread(std::shared_ptr<State> state);
    static void StartWatch(State& state);
    // The next background at once, then the countdown started as start says.
    void NextAndCount(ChangerStart start);

    Registry& registry_;
    const AppSettings& settings_;
    std::shared_ptr<State> state_;
};

} // namespace zarvo

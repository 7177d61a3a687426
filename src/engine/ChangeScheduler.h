#pragma once

#include "common/Clock.h"
#include "engine/BackgroundList.h"
#include "engine/ChangeCountdown.h"
#include "engine/WallpaperPosition.h"
#include "engine/WorkerThread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace zarvo {

class PreparedPictures;
class UserInterface;
class ViewUpdates;
class WallpaperApplier;

enum class ChangerStart {
    // The hand-over after the first image: the whole interval.
    Fresh,
    // After a pause: the time that was left, then the whole interval again.
    Resume,
    // After the user came back (a wake, an unlock): the whole of the next
    // interval from now.
    Again,
};

// The countdown of one scan job and the job's operations on the running
// change. The changer thread counts the interval down and applies the next
// background when it runs out: it sleeps until the change is due and counts
// the seconds that passed when it wakes, so an idle program stays asleep.
// While the time left can be seen, the user-interface thread shows each second
// of it on its own timer, from the countdown the changer hands it.
//
// StartChanger, StopChanger and the Show and Set operations are called on the
// user-interface thread; HandOver on the scan's thread. StopChanger wakes the
// sleeping changer and returns as soon as it has ended: the changer never
// waits for the user-interface thread (its updates are posted, its message
// boxes are given up on a stop), so the wait is short.
//
// The Show and Set operations take the background at once but leave the
// change itself (decoding a large picture, fitting it to the screen) to a
// thread of their own, one change after the other in the order asked, so the
// window goes on answering meanwhile. Shutdown drops the changes still
// waiting and waits for the one under way, at the end of the program only
// until a deadline (the desktop may be reading a picture from a file system
// that never answers).
class ChangeScheduler {
public:
    struct Services {
        BackgroundList& backgrounds;
        WallpaperApplier& applier;
        // Where the changer's and the scan's apply failures are shown.
        UserInterface& workerBoxes;
        // Where the failures of the changes the user asked for are shown;
        // given up only once the scheduler has shut down.
        UserInterface& commandBoxes;
        Clock& clock;
        std::shared_ptr<ViewUpdates> views;
        // Called after every stop request and at Shutdown, so that a worker
        // waiting for a message box stops waiting.
        std::function<void()> onStop;
        // What owns this scheduler and the services above: each thread keeps
        // it alive while it runs, so that one left behind at a Shutdown's
        // deadline never finds them gone. Empty when the caller outlives
        // every thread anyway.
        std::weak_ptr<void> owner;
        // Hears each background of the list the desktop takes, by its index:
        // on the thread that made the change, before another can begin.
        std::function<void(int index)> onShown = {};
        // Before each change the countdown makes, on the changer's thread:
        // the list may be brought up to date here.
        std::function<void()> beforeChange = {};
        // Each screen its own picture: a change takes as many backgrounds
        // of the order as the desktop has screens, the first screen's first.
        bool perScreen = false;
        // Hears each next change made ready ahead, on the preparer's thread.
        std::function<void()> onPrepared = {};
    };

    ChangeScheduler(Services services, ChangeCountdown interval, WallpaperPosition position);
    // Shuts down and waits for the changer.
    ~ChangeScheduler();
    ChangeScheduler(const ChangeScheduler&) = delete;
    ChangeScheduler& operator=(const ChangeScheduler&) = delete;

    // Starts a changer; one that still runs is stopped first. For a resume,
    // nextInterval is what the countdowns after this one count (the interval
    // the main dialog holds now). False after Shutdown.
    bool StartChanger(ChangerStart start, ChangeCountdown nextInterval = {});
    // The scan's hand-over, as one step with respect to StopChanger: when no
    // stop has been asked for and no changer runs, shows the current
    // background and starts a fresh countdown. False when it did not.
    bool HandOver();
    // Asks the changer to end and waits until it has, with the time left kept.
    // Returns at once when none runs.
    void StopChanger();
    // StopChanger for good: no changer starts afterwards. Waits for the
    // threads until the deadline and leaves any still running behind,
    // detached: false then.
    bool Shutdown(WorkerThread::Deadline deadline = WorkerThread::Deadline::max());

    // Whether the desktop took a change the user asked for; called once, on
    // the thread that made the change, false when it was dropped at Shutdown.
    using ChangeDone = std::function<void(bool shown)>;

    // Make the next or previous background current and apply it; the
    // countdown goes on as it is. True when a change is on its way (done
    // follows); false, with done never called, when there is nothing to show.
    bool ShowNextBackground(ChangeDone done = {});
    bool ShowPreviousBackground(ChangeDone done = {});
    // The backgrounds list's "Set Wallpaper": makes the background of this
    // row current and applies it; with a picture for each screen, on the
    // screen of that index only (the others keep theirs). A row outside the
    // list does nothing.
    bool ShowBackgroundAt(int row, ChangeDone done = {}, int screen = 0);
    // The scan's first change, on its own thread: the set that begins at
    // this background, its failures shown through the workers' boxes. The
    // hand-over that follows tells the views.
    bool ShowFirst(int index);
    // What the last change put on each screen, the first screen's first (one
    // background over the whole desktop: just that one); empty before it.
    std::vector<BackgroundList::Entry> ShownSet() const;
    // Screens came or went or moved: with a picture for each screen, the
    // screens that stay keep theirs, a new one takes the next background at
    // once, and the layout is shown again. The countdown goes on as it is.
    // False, with done never called, when nothing is to be shown again.
    bool ScreensChanged(ChangeDone done = {});
    // Which screen holds the point, as the desktop orders its screens; 0
    // where it shows one picture over all.
    int ScreenAt(int x, int y) const;
    // Whether the time left can be seen (the main dialog is shown and not
    // minimised); true until told otherwise. When it comes into view, the
    // time left is shown at once and then every second again; out of view,
    // its seconds are no longer shown. Any thread.
    void SetCountdownSeen(bool seen);
    bool IsCountdownSeen() const noexcept { return seen_.load(std::memory_order_acquire); }

    // Keeps the position for every later change and applies the current
    // background with it; done always hears how that went (false at once
    // when there is no current background).
    void SetPosition(WallpaperPosition position, ChangeDone done = {});

    WallpaperPosition Position() const noexcept { return position_.load(std::memory_order_relaxed); }
    bool IsStopRequested() const noexcept { return stopRequested_.load(std::memory_order_acquire); }
    bool IsShutDown() const noexcept { return shutDownSeen_.load(std::memory_order_acquire); }
    bool IsCounting() const;
    // While a changer runs, its interval; after it has ended, the time left.
    ChangeCountdown Countdown() const;
    // The seconds the countdown shows now, whether or not anyone sees it: read
    // from the clock while a changer runs, so a hidden window's stale text
    // never stands in for it.
    std::int64_t SecondsLeft() const;

private:
    void StartLocked(ChangerStart start, const ChangeCountdown& nextInterval);
    bool StopChangerUntil(WorkerThread::Deadline deadline);
    void Run(std::uint64_t run, ChangerStart start, ChangeCountdown nextInterval,
             std::shared_ptr<Clock::Sleeper> sleeper);
    // Sleeps until the tick that makes the change, ticksToChange after
    // lastTick, and answers the whole seconds that have passed since
    // lastTick, at most ticksToChange. Sooner, with fewer, on a stop (never
    // reaching the change, so a pause keeps the time that was really left)
    // and when the countdown has come into view or gone out of it since
    // seenChanges_ was seenChanges.
    std::int64_t WaitForTicks(Clock::Sleeper& sleeper, Clock::Duration lastTick, std::int64_t ticksToChange,
                              std::uint64_t seenChanges) const;
    using Set = std::vector<BackgroundList::Entry>;
    struct Command {
        Set set;
        WallpaperPosition position;
        // Where the list's position moved, to be told once the change is
        // made; -1: nowhere (a new position for the same pictures).
        int moved = -1;
        ChangeDone done;
    };
    // How many backgrounds one change takes: one, or one for each screen.
    int SetSize() const;
    static std::vector<WString> PathsOf(const Set& set);
    // Applies the set through the applier with these boxes. Once the desktop
    // has it, it is what is shown; moved (when not -1) is told to onShown
    // and, with tell, the first screen's background to the views.
    bool ApplySet(const Set& set, WallpaperPosition position, int moved, bool tell, UserInterface& boxes,
                  const PreparedPictures* prepared = nullptr);

    // The next timed change, made ready on a thread of its own at idle
    // priority while the countdown runs, so that at zero it is only handed
    // to the desktop. One at a time is held.
    struct Prepared {
        std::vector<WString> paths;
        WallpaperPosition position;
        std::shared_ptr<PreparedPictures> pictures;
    };
    // Asks for the set the next timed change would take now; what was
    // prepared before goes.
    void PrepareNext();
    void DropPrepared();
    // What was prepared, when it is for these paths at this position.
    std::shared_ptr<PreparedPictures> TakePrepared(const std::vector<WString>& paths, WallpaperPosition position);
    void RunPreparer();
    // Takes the set and hands its change to the commands' thread.
    bool ApplyAndShow(const std::function<Set()>& take, ChangeDone done);
    bool Queue(Command command);
    void RunCommands();

    Services services_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> seen_{true};
    // How often seen_ has changed.
    std::atomic<std::uint64_t> seenChanges_{0};
    std::atomic<WallpaperPosition> position_;

    mutable std::mutex mutex_;
    ChangeCountdown countdown_;
    // The running changer's last tick and the seconds left at it; -1 when none runs.
    Clock::Duration leftAt_{};
    std::int64_t leftAtTick_ = -1;
    WorkerThread changer_;
    std::shared_ptr<Clock::Sleeper> sleeper_;
    std::uint64_t runs_ = 0;
    bool shutDown_ = false;
    std::atomic<bool> shutDownSeen_{false};

    // The changes the user asked for, and the thread that makes them.
    std::mutex commandsMutex_;
    std::condition_variable commandsChanged_;
    std::deque<Command> commands_;
    bool commandsClosed_ = false;
    WorkerThread commandThread_;

    mutable std::mutex shownMutex_;
    Set shown_;

    std::mutex prepareMutex_;
    std::condition_variable prepareAsked_;
    std::optional<Prepared> prepareRequest_;
    std::optional<Prepared> prepared_;
    // Counts the requests and drops: a preparation finished after either is not kept.
    std::uint64_t prepareGeneration_ = 0;
    bool prepareClosed_ = false;
    WorkerThread preparer_;
};

} // namespace zarvo

#include "engine/ChangeScheduler.h"

#include "engine/ViewUpdates.h"
#include "engine/WallpaperApplier.h"

#include <algorithm>

namespace zarvo {

namespace {
constexpr Clock::Duration kTick{1000};
} // namespace

ChangeScheduler::ChangeScheduler(Services services, ChangeCountdown interval, WallpaperPosition position)
    : services_(std::move(services)), position_(position), countdown_{interval.hours, interval.minutes, 0} {}

ChangeScheduler::~ChangeScheduler() {
    Shutdown();
}

bool ChangeScheduler::StartChanger(ChangerStart start, ChangeCountdown nextInterval) {
    StopChanger();
    std::lock_guard lock(mutex_);
    if (shutDown_) {
        return false;
    }
    StartLocked(start, nextInterval);
    return true;
}

bool ChangeScheduler::HandOver() {
    std::lock_guard lock(mutex_);
    // Under the lock that StopChanger takes too: a stop either comes before
    // this test, or finds the changer started here and ends it.
    if (shutDown_ || IsStopRequested() || changer_.Joinable()) {
        return false;
    }
    const Set shown = ShownSet();
    if (!shown.empty()) {
        services_.views->PostChange(shown.front().index, shown.front().FileName());
    } else if (const auto current = services_.backgrounds.Current()) {
        services_.views->PostChange(current->index, current->FileName());
    }
    StartLocked(ChangerStart::Fresh, {});
    return true;
}

void ChangeScheduler::StartLocked(ChangerStart start, const ChangeCountdown& nextInterval) {
    stopRequested_.store(false, std::memory_order_release);
    const std::uint64_t run = ++runs_;
    services_.views->BeginRun(run);
    sleeper_ = services_.clock.CreateSleeper();
    changer_ = WorkerThread([this, run, start, nextInterval, sleeper = sleeper_, owner = services_.owner.lock()] {
        Run(run, start, nextInterval, sleeper);
    });
}

void ChangeScheduler::StopChanger() {
    StopChangerUntil(WorkerThread::Deadline::max());
}

bool ChangeScheduler::StopChangerUntil(WorkerThread::Deadline deadline) {
    WorkerThread changer;
    {
        std::lock_guard lock(mutex_);
        stopRequested_.store(true, std::memory_order_release);
        services_.views->EndRun();
        if (sleeper_) {
            sleeper_->Wake();
        }
        changer = std::move(changer_);
    }
    // Stop and Pause: nothing is held for a change that is not counted down.
    DropPrepared();
    if (services_.onStop) {
        services_.onStop();
    }
    return changer.JoinUntil(deadline);
}

bool ChangeScheduler::Shutdown(WorkerThread::Deadline deadline) {
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
    }
    WorkerThread commands;
    {
        std::lock_guard lock(commandsMutex_);
        commandsClosed_ = true;
        commands = std::move(commandThread_);
    }
    WorkerThread preparer;
    {
        std::lock_guard lock(prepareMutex_);
        prepareClosed_ = true;
        preparer = std::move(preparer_);
    }
    shutDownSeen_.store(true, std::memory_order_release);
    commandsChanged_.notify_all();
    prepareAsked_.notify_all();
    // Wakes a change waiting for its message box too.
    const bool changerEnded = StopChangerUntil(deadline);
    const bool commandsEnded = commands.JoinUntil(deadline);
    return preparer.JoinUntil(deadline) && commandsEnded && changerEnded;
}

bool ChangeScheduler::IsCounting() const {
    std::lock_guard lock(mutex_);
    return changer_.Joinable();
}

ChangeCountdown ChangeScheduler::Countdown() const {
    std::lock_guard lock(mutex_);
    return countdown_;
}

std::int64_t ChangeScheduler::SecondsLeft() const {
    std::lock_guard lock(mutex_);
    if (leftAtTick_ < 0) {
        return countdown_.TotalSeconds();
    }
    const std::int64_t passed = (services_.clock.Now() - leftAt_) / kTick;
    return std::max<std::int64_t>(0, leftAtTick_ - passed);
}

void ChangeScheduler::Run(std::uint64_t run, ChangerStart start, ChangeCountdown nextInterval,
                          std::shared_ptr<Clock::Sleeper> sleeper) {
    if (IsStopRequested()) {
        return;
    }
    services_.views->Post([](const JobViews& views) { views.main->BringToFront(); });
    PrepareNext();

    ChangeCountdown interval;
    ChangeCountdown left;
    {
        std::lock_guard lock(mutex_);
        if (start == ChangerStart::Fresh) {
            interval = ChangeCountdown{countdown_.hours, countdown_.minutes, 0};
            left = interval.Restarted();
        } else if (start == ChangerStart::Again) {
            interval = ChangeCountdown{nextInterval.hours, nextInterval.minutes, 0};
            left = interval.Restarted();
            countdown_.hours = interval.hours;
            countdown_.minutes = interval.minutes;
        } else {
            left = countdown_;
            interval = ChangeCountdown{nextInterval.hours, nextInterval.minutes, 0};
            countdown_.hours = interval.hours;
            countdown_.minutes = interval.minutes;
        }
    }

    // Ticks are counted from the moment of the last one rather than one sleep
    // after another, so the count keeps to the clock however long it slept.
    Clock& clock = services_.clock;
    Clock::Duration lastTick = clock.Now();
    bool due = left.Tick(interval);
    while (!IsStopRequested()) {
        if (due) {
            if (services_.beforeChange) {
                services_.beforeChange();
            }
            const Set set = services_.backgrounds.NextSet(SetSize());
            if (!set.empty()) {
                const auto prepared = TakePrepared(PathsOf(set), Position());
                ApplySet(set, Position(), set.back().index, true, services_.workerBoxes, prepared.get());
            }
            PrepareNext();
            // The next interval starts once the change is made: the time its
            // work took, a message box included, is not counted.
            lastTick = clock.Now();
        }
        // Read before whether it is seen: a change after this wakes the sleep below.
        const std::uint64_t seenChanges = seenChanges_.load(std::memory_order_acquire);
        if (IsCountdownSeen()) {
            services_.views->PostCountdown(run, left, lastTick);
        }
        {
            std::lock_guard lock(mutex_);
            leftAt_ = lastTick;
            leftAtTick_ = left.TotalSeconds();
        }
        const std::int64_t passed = WaitForTicks(*sleeper, lastTick, left.TotalSeconds() + 1, seenChanges);
        lastTick += passed * kTick;
        due = false;
        for (std::int64_t i = 0; i < passed; ++i) {
            due = left.Tick(interval);
        }
    }

    std::lock_guard lock(mutex_);
    countdown_ = left;
    leftAtTick_ = -1;
}

std::int64_t ChangeScheduler::WaitForTicks(Clock::Sleeper& sleeper, Clock::Duration lastTick,
                                           std::int64_t ticksToChange, std::uint64_t seenChanges) const {
    // The seconds in between are the user-interface thread's to show, so the
    // next tick worth waking for is the one that makes the change.
    const Clock& clock = services_.clock;
    for (;;) {
        const std::int64_t passed = std::min<std::int64_t>((clock.Now() - lastTick) / kTick, ticksToChange);
        if (IsStopRequested()) {
            return std::min(passed, ticksToChange - 1);
        }
        if (passed >= ticksToChange || seenChanges_.load(std::memory_order_acquire) != seenChanges) {
            return passed;
        }
        sleeper.SleepFor(lastTick + ticksToChange * kTick - clock.Now());
    }
}

void ChangeScheduler::SetCountdownSeen(bool seen) {
    std::lock_guard lock(mutex_);
    services_.views->SetCountdownSeen(seen);
    if (seen_.exchange(seen, std::memory_order_acq_rel) == seen) {
        return;
    }
    // Counted rather than compared: hidden and shown again before the
    // changer looked, the countdown is still handed over afresh, as the
    // user-interface thread's seconds stopped while it was hidden.
    seenChanges_.fetch_add(1, std::memory_order_acq_rel);
    if (sleeper_) {
        sleeper_->Nudge();
    }
}

int ChangeScheduler::SetSize() const {
    if (!services_.perScreen) {
        return 1;
    }
    return std::max<int>(1, static_cast<int>(services_.applier.Screens().size()));
}

int ChangeScheduler::ScreenAt(int x, int y) const {
    if (!services_.perScreen) {
        return 0;
    }
    return std::max(0, zarvo::ScreenAt(services_.applier.Screens(), x, y));
}

std::vector<BackgroundList::Entry> ChangeScheduler::ShownSet() const {
    std::lock_guard lock(shownMutex_);
    return shown_;
}

void ChangeScheduler::PrepareNext() {
    const Set set = services_.backgrounds.PeekNextSet(SetSize());
    if (set.empty()) {
        return;
    }
    Prepared request{PathsOf(set), Position(), nullptr};
    std::lock_guard lock(prepareMutex_);
    // Read under the lock that the drop after a stop takes: a request either
    // comes before the drop or sees the stop.
    if (prepareClosed_ || IsStopRequested()) {
        return;
    }
    ++prepareGeneration_;
    prepared_.reset();
    prepareRequest_ = std::move(request);
    // Started with the first countdown: a program that never counts one down never has it.
    if (!preparer_.Joinable()) {
        preparer_ = WorkerThread([this, owner = services_.owner.lock()] { RunPreparer(); });
    }
    prepareAsked_.notify_one();
}

void ChangeScheduler::DropPrepared() {
    std::lock_guard lock(prepareMutex_);
    ++prepareGeneration_;
    prepareRequest_.reset();
    prepared_.reset();
}

std::shared_ptr<PreparedPictures> ChangeScheduler::TakePrepared(const std::vector<WString>& paths,
                                                                WallpaperPosition position) {
    std::lock_guard lock(prepareMutex_);
    if (!prepared_ || prepared_->paths != paths || prepared_->position != position) {
        return nullptr;
    }
    auto pictures = std::move(prepared_->pictures);
    prepared_.reset();
    return pictures;
}

void ChangeScheduler::RunPreparer() {
    services_.applier.IdleThisThread();
    std::unique_lock lock(prepareMutex_);
    for (;;) {
        prepareAsked_.wait(lock, [this] { return prepareClosed_ || prepareRequest_.has_value(); });
        if (prepareClosed_) {
            break;
        }
        Prepared request = std::move(*prepareRequest_);
        prepareRequest_.reset();
        const std::uint64_t generation = prepareGeneration_;
        lock.unlock();
        request.pictures = services_.applier.Prepare(request.paths, request.position);
        lock.lock();
        if (generation == prepareGeneration_ && request.pictures) {
            prepared_ = std::move(request);
            if (services_.onPrepared) {
                services_.onPrepared();
            }
        }
    }
}

std::vector<WString> ChangeScheduler::PathsOf(const Set& set) {
    std::vector<WString> paths;
    paths.reserve(set.size());
    for (const BackgroundList::Entry& entry : set) {
        paths.push_back(entry.Text());
    }
    return paths;
}

bool ChangeScheduler::ApplySet(const Set& set, WallpaperPosition position, int moved, bool tell, UserInterface& boxes,
                               const PreparedPictures* prepared) {
    const std::vector<WString> paths = PathsOf(set);
    // Told as the desktop takes it: a change the user asked for at the same
    // moment is shown in the order the desktop made them.
    return services_.applier.ApplyWallpapers(
        paths, position, boxes,
        [&] {
            {
                std::lock_guard lock(shownMutex_);
                shown_ = set;
            }
            if (moved < 0) {
                return;
            }
            if (tell) {
                services_.views->PostChange(set.front().index, set.front().FileName());
            }
            if (services_.onShown) {
                services_.onShown(moved);
            }
        },
        prepared);
}

bool ChangeScheduler::ShowFirst(int index) {
    const Set set = services_.backgrounds.SetFrom(index, SetSize());
    return !set.empty() && ApplySet(set, Position(), set.back().index, false, services_.workerBoxes);
}

bool ChangeScheduler::ApplyAndShow(const std::function<Set()>& take, ChangeDone done) {
    // After the shutdown the list stays where it is.
    if (IsShutDown()) {
        return false;
    }
    Set set = take();
    if (set.empty()) {
        return false;
    }
    const int moved = set.back().index;
    return Queue(Command{std::move(set), Position(), moved, std::move(done)});
}

bool ChangeScheduler::Queue(Command command) {
    {
        std::lock_guard lock(commandsMutex_);
        if (commandsClosed_) {
            return false;
        }
        commands_.push_back(std::move(command));
        // Started with the first change asked for: most runs never see one.
        if (!commandThread_.Joinable()) {
            commandThread_ = WorkerThread([this, owner = services_.owner.lock()] { RunCommands(); });
        }
    }
    commandsChanged_.notify_one();
    return true;
}

void ChangeScheduler::RunCommands() {
    std::unique_lock lock(commandsMutex_);
    for (;;) {
        commandsChanged_.wait(lock, [this] { return commandsClosed_ || !commands_.empty(); });
        if (commandsClosed_) {
            break;
        }
        Command command = std::move(commands_.front());
        commands_.pop_front();
        lock.unlock();
        // Next often asks for just what was prepared for the countdown.
        const auto prepared = TakePrepared(PathsOf(command.set), command.position);
        const bool shown =
            ApplySet(command.set, command.position, command.moved, true, services_.commandBoxes, prepared.get());
        // The list's position or the layout may have moved: the next timed change is another one now.
        if (IsCounting()) {
            PrepareNext();
        }
        if (command.done) {
            command.done(shown);
        }
        lock.lock();
    }
    std::deque<Command> dropped = std::move(commands_);
    lock.unlock();
    for (Command& command : dropped) {
        if (command.done) {
            command.done(false);
        }
    }
}

bool ChangeScheduler::ShowNextBackground(ChangeDone done) {
    return ApplyAndShow([this] { return services_.backgrounds.NextSet(SetSize()); }, std::move(done));
}

bool ChangeScheduler::ShowPreviousBackground(ChangeDone done) {
    return ApplyAndShow([this] { return services_.backgrounds.PreviousSet(SetSize()); }, std::move(done));
}

bool ChangeScheduler::ShowBackgroundAt(int row, ChangeDone done, int screen) {
    // NextAfter takes row - 1 from -1 up, but the last row must not wrap round to the first.
    if (row < 0 || row >= services_.backgrounds.Count() || IsShutDown()) {
        return false;
    }
    const int size = SetSize();
    // The other screens keep what they show; the chosen background goes on one.
    Set set = ShownSet();
    if (static_cast<int>(set.size()) != size) {
        set = services_.backgrounds.CurrentSet(size);
    }
    const auto entry = services_.backgrounds.NextAfter(row - 1);
    if (!entry) {
        return false;
    }
    if (static_cast<int>(set.size()) != size) {
        set.assign(static_cast<std::size_t>(size), *entry);
    }
    set[static_cast<std::size_t>(std::clamp(screen, 0, size - 1))] = *entry;
    return Queue(Command{std::move(set), Position(), entry->index, std::move(done)});
}

bool ChangeScheduler::ScreensChanged(ChangeDone done) {
    if (!services_.perScreen || IsShutDown()) {
        return false;
    }
    Set set = ShownSet();
    if (set.empty()) {
        return false; // nothing shown yet: the first change will fit the screens
    }
    const auto size = static_cast<std::size_t>(SetSize());
    int moved = -1;
    if (set.size() > size) {
        set.resize(size);
    } else if (set.size() < size) {
        Set more = services_.backgrounds.NextSet(static_cast<int>(size - set.size()));
        if (more.empty()) {
            return false;
        }
        moved = more.back().index;
        set.insert(set.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return Queue(Command{std::move(set), Position(), moved, std::move(done)});
}

void ChangeScheduler::SetPosition(WallpaperPosition position, ChangeDone done) {
    position_.store(position, std::memory_order_relaxed);
    // One picture: the current background, even one the desktop refused
    // before; a picture for each screen: what they show.
    Set set = services_.perScreen ? ShownSet() : Set{};
    if (set.empty()) {
        set = services_.backgrounds.CurrentSet(1);
    }
    if (set.empty() || !Queue(Command{std::move(set), position, -1, done})) {
        if (done) {
            done(false);
        }
    }
}

} // namespace zarvo

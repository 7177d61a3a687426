/*
 * Turns the folder watcher's events into changes of the background list, taken in steps spaced at
 * least kStepGap apart. The watcher's callback appends events to pending_ under mutex_ and wakes
 * Run, which sleeps out the rest of the gap, swaps out everything gathered and applies it through
 * TakeStep. CatchUp applies rescans of the unwatched folders on its caller's thread instead, and
 * applyMutex_ keeps it and Run from applying at once. mutex_ and changed_ carry the stop request,
 * the watching flag and the step count to the waiting methods. Within a step, removals reach the
 * list before additions.
 */
#include "engine/FolderWatch.h"

#include "common/PathText.h"
#include "engine/ImageScan.h"

#include <algorithm>
#include <system_error>
#include <unordered_set>
#include <utility>

namespace zarvo {

namespace {

using Change = FolderWatcher::Change;
// The least time from the start of one step to the start of the next.
constexpr Clock::Duration kStepGap{1000};

} // namespace

FolderWatch::FolderWatch(Services services, std::unique_ptr<FolderWatcher> watcher)
    : services_(std::move(services)), watcher_(std::move(watcher)) {}

FolderWatch::~FolderWatch() {
    RequestStop();
}

void FolderWatch::Run(const std::vector<std::filesystem::path>& folders) {
    {
        std::lock_guard lock(mutex_);
        if (stopRequested_) {
            return;
        }
        // Made under the lock, so a RequestStop either is seen above or finds a sleeper it can
        // wake.
        sleeper_ = services_.clock.CreateSleeper();
    }
    for (const auto& folder : folders) {
        listed_.push_back(WithoutTrailingSeparator(folder));
    }
    watcher_->Start(folders, services_.subtree,
                    [this](std::vector<FolderWatcher::Event> events) { Receive(std::move(events)); });
    {
        // Set only after listed_ is filled, so CatchUp, which checks this flag, never reads a
        // half-built listed_.
        std::lock_guard lock(mutex_);
        watching_ = true;
    }
    changed_.notify_all();

    // Puts the first due time at or before now, so the first change is taken without a sleep.
    Clock::Duration lastStep = services_.clock.Now() - kStepGap;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopRequested_ || !pending_.empty(); });
            if (stopRequested_) {
                break;
            }
        }
        // A quiet folder's first change is taken at once; what follows
        // within the second waits for it and joins one step.
        const Clock::Duration due = lastStep + kStepGap;
        if (const Clock::Duration now = services_.clock.Now(); now < due) {
            // Events that arrive meanwhile join this step; RequestStop's Wake cuts the sleep
            // short.
            sleeper_->SleepFor(due - now);
        }
        std::vector<FolderWatcher::Event> events;
        {
            std::lock_guard lock(mutex_);
            if (stopRequested_) {
                break;
            }
            events.swap(pending_);
        }
        // The gap counts from the start of a step, not its end: a step at 0 and an event at 300
        // make the next step at 1000.
        lastStep = services_.clock.Now();
        TakeStep(events);
        {
            std::lock_guard lock(mutex_);
            // Counted after the step is applied, so a waiter in WaitForStepAfter sees its result
            // in the list.
            ++steps_;
        }
        changed_.notify_all();
    }
    // Not reached on the early return above, where the watcher was never started.
    watcher_->Stop();
}

void FolderWatch::RequestStop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
        if (sleeper_) {
            // Wakes Run from its gap sleep; the lock keeps this from racing Run's assignment of
            // sleeper_.
            sleeper_->Wake();
        }
    }
    changed_.notify_all();
}

void FolderWatch::Receive(std::vector<FolderWatcher::Event> events) {
    {
        std::lock_guard lock(mutex_);
        pending_.insert(pending_.end(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
    }
    changed_.notify_all();
}

void FolderWatch::CatchUp() {
    {
        std::lock_guard lock(mutex_);
        if (!watching_ || stopRequested_) {
            return;
        }
    }
    std::vector<FolderWatcher::Event> events;
    // Each folder the watcher could not watch is read again as a rescan; these steps are not
    // counted in steps_.
    for (auto& folder : watcher_->Unwatched()) {
        events.push_back({Change::Rescan, std::move(folder)});
    }
    if (!events.empty()) {
        TakeStep(events);
    }
}

void FolderWatch::TakeStep(const std::vector<FolderWatcher::Event>& events) {
    bool changed = false;
    {
        std::lock_guard apply(applyMutex_);
        changed = Apply(events);
    }
    // Called after applyMutex_ is released, so the callback may call CatchUp without deadlocking.
    if (changed && services_.onChanged) {
        services_.onChanged();
    }
}

bool FolderWatch::Apply(const std::vector<FolderWatcher::Event>& events) {
    std::vector<std::filesystem::path> ready;
    std::vector<std::filesystem::path> gone;
    std::vector<const FolderWatcher::Event*> folders;
    const std::filesystem::path* lost = nullptr;
    for (const FolderWatcher::Event& event : events) {
        switch (event.change) {
        case Change::FileReady:
            ready.push_back(event.path);
            break;
        case Change::Gone:
            // Whatever came before at that place is gone with it; what comes
            // after (the same name made again) still joins, as the removals
            // are made before the additions.
            std::erase_if(ready, [&](const auto& path) { return IsSameOrUnder(path, event.path); });
            // With FileReady a/x, Gone a, FileReady a/y: x is dropped here, a is removed, then a/y
            // is added and stays.
            gone.push_back(event.path);
            if (IsListed(event.path)) {
                lost = &event.path;
            }
            break;
        case Change::FolderArrived:
        case Change::Rescan:
            folders.push_back(&event);
            break;
        }
    }
    // Also drops a reported file that is already gone again, or is not a regular file.
    std::erase_if(ready, [this](const auto& path) { return !IsPicture(path); });

    // Removes first, so a name made again within the step is added back below.
    bool changed = !gone.empty() && services_.backgrounds.Remove(gone) > 0;
    for (const FolderWatcher::Event* folder : folders) {
        // Some watchers can only tell that changes were lost when a listed
        // folder went away under their watch: it is as gone as one they saw go.
        if (folder->change == Change::Rescan && lost == nullptr && IsListed(folder->path) && !CanRead(folder->path)) {
            lost = &folder->path;
        }
        std::vector<std::filesystem::path> found = PicturesIn(folder->path);
        if (folder->change == Change::Rescan) {
            // The scan's paths, by their native string, to find the list's entries that are no
            // longer on disk.
            const std::unordered_set<std::filesystem::path::string_type> present = [&] {
                std::unordered_set<std::filesystem::path::string_type> set;
                for (const auto& path : found) {
                    set.insert(path.native());
                }
                return set;
            }();
            // A folder that cannot be read scans empty, so each of its entries in the list is
            // stale and removed.
            std::vector<std::filesystem::path> stale = services_.backgrounds.Under(folder->path, services_.subtree);
            std::erase_if(stale, [&](const auto& path) { return present.contains(path.native()); });
            // Remove comes before "|| changed" so that it runs even when the list has already
            // changed.
            changed = (!stale.empty() && services_.backgrounds.Remove(stale) > 0) || changed;
        }
        ready.insert(ready.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    changed = (!ready.empty() && services_.backgrounds.Add(ready) > 0) || changed;

    // lossTold_ is kept under applyMutex_ and set for the object's whole life: only the first lost
    // folder is ever told.
    if (lost != nullptr && !lossTold_) {
        lossTold_ = true;
        if (services_.onFolderLost) {
            services_.onFolderLost(*lost);
        }
    }
    return changed;
}

std::vector<std::filesystem::path> FolderWatch::PicturesIn(const std::filesystem::path& folder) const {
    BackgroundList found;
    // The same scan the list was built with, into a throwaway list, so a folder's pictures are
    // picked by the same rules; it is counted and finished before being read.
    ImageScan(services_.reader, services_.extensions).ScanPath(found, folder, services_.subtree);
    found.UpdateCount();
    found.FinishBuilding();
    std::vector<std::filesystem::path> paths;
    paths.reserve(static_cast<std::size_t>(found.Count()));
    for (int i = 0; i < found.Count(); ++i) {
        paths.push_back(*found.At(i));
    }
    return paths;
}

bool FolderWatch::IsListed(const std::filesystem::path& folder) const {
    return std::find(listed_.begin(), listed_.end(), WithoutTrailingSeparator(folder)) != listed_.end();
}

bool FolderWatch::CanRead(const std::filesystem::path& folder) const {
    auto withSeparator = WithoutTrailingSeparator(folder).native();
    withSeparator += std::filesystem::path::preferred_separator;
    // Opened the way the scan opens a folder, with one trailing separator.
    return services_.reader.Open(withSeparator) != nullptr;
}

bool FolderWatch::IsPicture(const std::filesystem::path& path) const {
    if (!ImageScan::IsImageName(path.filename().native(), services_.extensions)) {
        return false;
    }
    // Through a link too; a FIFO, a device or a socket never joins.
    std::error_code error;
    // The error_code form answers false, without throwing, for a file that vanished meanwhile.
    return std::filesystem::is_regular_file(path, error);
}

FolderWatcher::Counts FolderWatch::Count() const {
    return watcher_->Count();
}

std::uint64_t FolderWatch::Steps() const {
    std::lock_guard lock(mutex_);
    return steps_;
}

bool FolderWatch::WaitForStepAfter(std::uint64_t steps, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // A stop ends the wait early but answers true only if a step was taken.
    return changed_.wait_for(lock, limit, [&] { return steps_ > steps || stopRequested_; }) && steps_ > steps;
}

bool FolderWatch::WaitUntilWatching(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return watching_ || stopRequested_; }) && watching_;
}

} // namespace zarvo

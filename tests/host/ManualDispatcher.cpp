/*
 * The dispatcher keeps two stores under one mutex: a FIFO deque of immediate tasks, and a vector
 * of timed tasks stamped with a due time on the followed clock and a sequence number. RunPending
 * takes one task at a time under the lock and runs it outside the lock. RunUntil repeats
 * RunPending with short waits until its condition holds or a wall-clock limit passes.
 */
#include "host/ManualDispatcher.h"

#include <algorithm>
#include <chrono>
#include <tuple>

namespace zarvo::test {

namespace {
constexpr auto kStuck = std::chrono::seconds(30);
constexpr auto kRecheck = std::chrono::milliseconds(1);
} // namespace

ManualDispatcher::~ManualDispatcher() {
    // Tasks never run are dropped here, as a host drops them at shutdown.
    std::deque<std::function<void()>> left;
    std::vector<Timed> timedLeft;
    // The locals are declared before the lock, so the swapped-out tasks and their captured state
    // are destroyed after the mutex is released.
    std::lock_guard lock(mutex_);
    left.swap(tasks_);
    timedLeft.swap(timed_);
}

void ManualDispatcher::PostAfter(Clock::Duration delay, std::function<void()> task) {
    std::lock_guard lock(mutex_);
    // Without a clock the delay counts from zero, but IsDue reports nothing due until a clock is
    // followed.
    const Clock::Duration now = clock_ != nullptr ? clock_->Now() : Clock::Duration{0};
    // Negative delays become zero. The order number breaks ties, so two tasks both due at 5 s run
    // in the order they were posted.
    timed_.push_back(Timed{now + std::max(delay, Clock::Duration{0}), ++timedOrder_, std::move(task)});
}

void ManualDispatcher::FollowClock(const Clock& clock) {
    std::lock_guard lock(mutex_);
    clock_ = &clock;
}

bool ManualDispatcher::IsDue(const Timed& timed) const {
    return clock_ != nullptr && timed.due <= clock_->Now();
}

std::function<void()> ManualDispatcher::TakeNext() {
    if (!tasks_.empty()) {
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        return task;
    }
    // Queued tasks always go before any timed one. Among timed tasks, a linear scan picks the due
    // one with the smallest (due, order) pair.
    auto earliest = timed_.end();
    for (auto it = timed_.begin(); it != timed_.end(); ++it) {
        if (IsDue(*it) &&
            (earliest == timed_.end() || std::tie(it->due, it->order) < std::tie(earliest->due, earliest->order))) {
            earliest = it;
        }
    }
    if (earliest == timed_.end()) {
        return {};
    }
    std::function<void()> task = std::move(earliest->task);
    timed_.erase(earliest);
    return task;
}

void ManualDispatcher::Post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        ++postedCount_;
    }
    posted_.notify_all();
}

std::size_t ManualDispatcher::RunPending() {
    std::size_t run = 0;
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            task = TakeNext();
        }
        if (!task) {
            return run;
        }
        // The task runs without the mutex held, so it may call Post or PostAfter itself. What it
        // posts is taken by this same loop before RunPending returns.
        task();
        ++run;
    }
}

bool ManualDispatcher::RunUntil(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + kStuck;
    for (;;) {
        RunPending();
        if (done()) {
            return true;
        }
        std::unique_lock lock(mutex_);
        // The limit is on the steady clock, not the followed clock, so a test that never advances
        // time still gives up.
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        // The condition may change without a post (a thread ending), so look again soon.
        posted_.wait_for(lock, kRecheck, [this] { return !tasks_.empty(); });
    }
}

std::size_t ManualDispatcher::PendingCount() const {
    std::lock_guard lock(mutex_);
    std::size_t due = 0;
    for (const Timed& timed : timed_) {
        due += IsDue(timed) ? 1 : 0;
    }
    // Only due timed tasks count, matching what RunPending would take at this moment.
    return tasks_.size() + due;
}

std::size_t ManualDispatcher::PostedCount() const {
    std::lock_guard lock(mutex_);
    return postedCount_;
}

} // namespace zarvo::test

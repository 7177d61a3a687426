#include "host/ManualDispatcher.h"

#include <chrono>

namespace zarvo::test {

namespace {
constexpr auto kStuck = std::chrono::seconds(30);
constexpr auto kRecheck = std::chrono::milliseconds(1);
} // namespace

ManualDispatcher::~ManualDispatcher() {
    // Tasks never run are dropped here, as a host drops them at shutdown.
    std::deque<std::function<void()>> left;
    std::lock_guard lock(mutex_);
    left.swap(tasks_);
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
            if (tasks_.empty()) {
                return run;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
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
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        // The condition may change without a post (a thread ending), so look again soon.
        posted_.wait_for(lock, kRecheck, [this] { return !tasks_.empty(); });
    }
}

std::size_t ManualDispatcher::PendingCount() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

std::size_t ManualDispatcher::PostedCount() const {
    std::lock_guard lock(mutex_);
    return postedCount_;
}

} // namespace zarvo::test

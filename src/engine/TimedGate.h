#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zarvo {

// A lock whose wait can end at a deadline, for the end of a job that must not
// wait for ever on a worker stuck at the desktop. Built on a plain mutex and a
// condition variable rather than std::timed_mutex: the C library's timed lock
// underneath that one is invisible to the thread checkers we run the engine
// under, which then report every timed hand-over as a wrong unlock.
class TimedGate {
public:
    void lock() {
        std::unique_lock guard(mutex_);
        free_.wait(guard, [this] { return !held_; });
        held_ = true;
    }

    bool try_lock() {
        std::lock_guard guard(mutex_);
        if (held_) {
            return false;
        }
        held_ = true;
        return true;
    }

    template <class Clock, class Duration>
    bool try_lock_until(const std::chrono::time_point<Clock, Duration>& deadline) {
        std::unique_lock guard(mutex_);
        if (!free_.wait_until(guard, deadline, [this] { return !held_; })) {
            return false;
        }
        held_ = true;
        return true;
    }

    void unlock() {
        {
            std::lock_guard guard(mutex_);
            held_ = false;
        }
        free_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable free_;
    bool held_ = false;
};

} // namespace zarvo

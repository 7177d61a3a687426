/*
 * Provides the machine's monotonic time in milliseconds, read from std::chrono::steady_clock, and
 * sleepers that other threads can interrupt. Each sleeper waits on a condition variable guarded by
 * a mutex. Wake sets a lasting flag, so every later sleep returns false at once. Nudge sets a flag
 * that ends only one sleep.
 */
#include "common/Clock.h"

#include <condition_variable>
#include <mutex>

namespace zarvo {

namespace {

class SteadySleeper : public Clock::Sleeper {
public:
    bool SleepFor(Clock::Duration duration) override {
        // A deadline rather than a plain wait_for: spurious wake-ups must not
        // shorten the second.
        const auto deadline = std::chrono::steady_clock::now() + duration;
        std::unique_lock lock(mutex_);
        wake_.wait_until(lock, deadline, [this] { return woken_ || nudged_; });
        // Cleared after each sleep, so one Nudge ends the current or next sleep and no later one.
        nudged_ = false;
        return !woken_;
    }

    void Wake() override {
        {
            std::lock_guard lock(mutex_);
            woken_ = true;
        }
        wake_.notify_all();
    }

    void Nudge() override {
        {
            std::lock_guard lock(mutex_);
            nudged_ = true;
        }
        wake_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false;
    bool nudged_ = false;
};

class SteadyClock : public Clock {
public:
    std::unique_ptr<Sleeper> CreateSleeper() override { return std::make_unique<SteadySleeper>(); }
    Duration Now() const override {
        return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
    }
};

} // namespace

Clock& SystemClock() {
    static SteadyClock clock;
    return clock;
}

} // namespace zarvo

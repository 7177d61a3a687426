/*
 * Each sleeper records its deadline in a shared multiset under the clock's mutex, then waits on
 * the one condition variable that Advance, Tick, Wake and Nudge all signal. Tick counts how many
 * recorded deadlines the new time has reached and waits until that many further sleeps have begun.
 * That is how the test knows the woken threads have finished their work and slept again.
 */
#include "host/ManualClock.h"

#include <chrono>
#include <iterator>

namespace zarvo::test {

namespace {
// Only a guard against a hanging test; nothing is measured with it.
constexpr auto kStuck = std::chrono::seconds(30);
} // namespace

class ManualClock::ManualSleeper : public Clock::Sleeper {
public:
    explicit ManualSleeper(ManualClock& clock) : clock_(clock) {}

    bool SleepFor(Duration duration) override {
        std::unique_lock lock(clock_.mutex_);
        // The deadline is measured on the manual time, so only Advance or Tick can make it pass.
        const Duration deadline = clock_.now_ + duration;
        ++clock_.sleepsBegun_;
        const auto asleep = clock_.deadlines_.insert(deadline);
        clock_.changed_.notify_all();
        clock_.changed_.wait(lock, [&] { return woken_ || nudged_ || clock_.now_ >= deadline; });
        // Erasing by iterator, not by value, removes only this sleeper's entry when two sleepers
        // share a deadline.
        clock_.deadlines_.erase(asleep);
        // A nudge ends only this one sleep and is cleared. A wake stays set, so every later
        // SleepFor returns false at once.
        nudged_ = false;
        return !woken_;
    }

    void Wake() override {
        {
            std::lock_guard lock(clock_.mutex_);
            woken_ = true;
        }
        clock_.changed_.notify_all();
    }

    void Nudge() override {
        {
            std::lock_guard lock(clock_.mutex_);
            nudged_ = true;
        }
        clock_.changed_.notify_all();
    }

private:
    ManualClock& clock_;
    bool woken_ = false;  // guarded by the clock's mutex
    bool nudged_ = false; // the same
};

std::unique_ptr<Clock::Sleeper> ManualClock::CreateSleeper() {
    return std::make_unique<ManualSleeper>(*this);
}

Clock::Duration ManualClock::Now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void ManualClock::Advance(Duration duration) {
    {
        std::lock_guard lock(mutex_);
        now_ += duration;
    }
    changed_.notify_all();
}

std::size_t ManualClock::SleepsBegun() const {
    std::lock_guard lock(mutex_);
    return sleepsBegun_;
}

bool ManualClock::AwaitSleeps(std::size_t count) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kStuck, [&] { return sleepsBegun_ >= count; });
}

bool ManualClock::Tick() {
    std::size_t next = 0;
    {
        std::lock_guard lock(mutex_);
        now_ += std::chrono::seconds(1);
        // Example: with deadlines {3 s, 5 s, 7 s} and now at 5 s after the step, upper_bound
        // passes 3 and 5, so two sleepers are due and Tick waits for two more sleeps to begin.
        const auto woken = static_cast<std::size_t>(std::distance(deadlines_.begin(), deadlines_.upper_bound(now_)));
        next = sleepsBegun_ + woken;
    }
    changed_.notify_all();
    return AwaitSleeps(next);
}

} // namespace zarvo::test

#pragma once

#include "common/Clock.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>

namespace zarvo::test {

// A clock whose time moves only when the test says so. Sleepers wait until
// the test has advanced the time past their deadline, so a test can run the
// thousands of seconds of a countdown one by one, without waiting for any.
class ManualClock : public Clock {
public:
    std::unique_ptr<Sleeper> CreateSleeper() override;
    Duration Now() const override;

    void Advance(Duration duration);
    // Sleeps begun so far, counted from the start.
    std::size_t SleepsBegun() const;
    // Waits until at least count sleeps have begun; false when that did not
    // happen within a generous while (the thread under test is stuck), so a
    // broken test fails instead of hanging.
    bool AwaitSleeps(std::size_t count) const;
    // Advances one second and waits until each sleeper whose time came has
    // gone to sleep again, that is until the whole tick has been worked; at
    // once when the second woke nobody.
    bool Tick();

private:
    class ManualSleeper;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Duration now_{0};
    std::size_t sleepsBegun_ = 0;
    // When each sleeper now asleep is due to wake.
    std::multiset<Duration> deadlines_;
};

} // namespace zarvo::test

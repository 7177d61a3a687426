#pragma once

#include "platform/Dispatcher.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace zarvo::test {

// Stands in for the user-interface thread's queue: posted tasks wait until
// the test runs them on its own thread, which thereby plays the
// user-interface thread.
// Timed tasks wait for the clock the test follows (FollowClock): they become
// due as the test advances it, and never without one.
class ManualDispatcher : public Dispatcher {
public:
    ~ManualDispatcher() override;

    void Post(std::function<void()> task) override;
    void PostAfter(Clock::Duration delay, std::function<void()> task) override;
    void FollowClock(const Clock& clock);

    // Runs the tasks queued now, the timed ones that are due, and those they
    // queue; the number run.
    std::size_t RunPending();
    // Runs tasks as they come until done() holds; false when it did not
    // within a generous while (a stuck thread), so a broken test fails
    // instead of hanging.
    bool RunUntil(const std::function<bool()>& done);
    // Queued tasks and timed ones that are due.
    std::size_t PendingCount() const;
    // Tasks posted without a delay, from the start.
    std::size_t PostedCount() const;

private:
    struct Timed {
        Clock::Duration due;
        std::uint64_t order;
        std::function<void()> task;
    };
    // Takes the next task to run: the oldest queued one, else the earliest
    // due timed one. Called with the mutex held.
    std::function<void()> TakeNext();
    bool IsDue(const Timed& timed) const;

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
    std::vector<Timed> timed_;
    std::uint64_t timedOrder_ = 0;
    const Clock* clock_ = nullptr;
    std::size_t postedCount_ = 0;
};

} // namespace zarvo::test

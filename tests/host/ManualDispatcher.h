#pragma once

#include "platform/Dispatcher.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace zarvo::test {

// Stands in for the user-interface thread's queue: posted tasks wait until
// the test runs them on its own thread, which thereby plays the
// user-interface thread.
class ManualDispatcher : public Dispatcher {
public:
    ~ManualDispatcher() override;

    void Post(std::function<void()> task) override;

    // Runs the tasks queued now and those they queue; the number run.
    std::size_t RunPending();
    // Runs tasks as they come until done() holds; false when it did not
    // within a generous while (a stuck thread), so a broken test fails
    // instead of hanging.
    bool RunUntil(const std::function<bool()>& done);
    std::size_t PendingCount() const;
    std::size_t PostedCount() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
    std::size_t postedCount_ = 0;
};

} // namespace zarvo::test

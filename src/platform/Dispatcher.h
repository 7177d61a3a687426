#pragma once

#include "common/Clock.h"

#include <functional>

namespace zarvo {

// Runs work on the user-interface thread, which owns every window. Worker
// threads reach windows only through here.
class Dispatcher {
public:
    virtual ~Dispatcher() = default;

    // Queues task to run on the user-interface thread, in the order posted.
    // Callable from any thread, the user-interface thread included; never
    // waits for that thread, so a worker that the user-interface thread is
    // waiting for can still post. A task posted while the program shuts down
    // may never run; it is destroyed on some thread either way.
    virtual void Post(std::function<void()> task) = 0;

    // Queues task to run on the user-interface thread once delay has passed,
    // on the thread's own timer: the timed work of the windows themselves,
    // which then wakes no other thread. Call it on the user-interface thread.
    virtual void PostAfter(Clock::Duration delay, std::function<void()> task) = 0;
};

} // namespace zarvo

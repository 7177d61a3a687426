#pragma once

#include <chrono>
#include <memory>

namespace zarvo {

// The passing of time as the program's timed work sees it. The change
// scheduler sleeps through a Clock so that tests can release its seconds one by
// one instead of waiting for them.
class Clock {
public:
    using Duration = std::chrono::milliseconds;

    // The sleep of one thread, which any other thread can cut short.
    class Sleeper {
    public:
        virtual ~Sleeper() = default;
        // Sleeps for duration of this clock's time. False when Wake has been
        // called, before or during the sleep: then it returns at once.
        virtual bool SleepFor(Duration duration) = 0;
        // Ends the sleep in progress and makes every later one return at once.
        virtual void Wake() = 0;
        // Ends the sleep in progress, or the next one when none is, without
        // waking the later ones: something the sleeper waits on has changed.
        virtual void Nudge() = 0;
    };

    virtual ~Clock() = default;

    virtual std::unique_ptr<Sleeper> CreateSleeper() = 0;
    // The time since some fixed moment; it never goes back.
    virtual Duration Now() const = 0;
};

// The real, monotonic time of the machine; one object for the whole process.
Clock& SystemClock();

} // namespace zarvo

#pragma once

#include <sys/types.h>

namespace zarvo::test {

// The calling thread's id in the system's sense, for AwaitAsleep.
pid_t CurrentThreadId();

// Waits until the thread of this process is asleep: blocked on a lock, a
// wait or a read, not running and not about to run. False when that did not
// happen within a generous while. Lets a test act at the moment another
// thread has started to wait, without guessing a time.
bool AwaitAsleep(pid_t thread);

} // namespace zarvo::test

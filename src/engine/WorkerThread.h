#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace zarvo {

// A thread of the wallpaper jobs. Any of them may be stuck in a call to the
// file system that never returns (a picture on a network share that has gone,
// a file system whose server hangs), so the end of the program waits for each
// only until a deadline and then leaves it behind, detached. Whatever such a
// thread uses must then stay alive without anyone waiting: it holds its own
// share of it, and the program ends without destroying what it shares with
// the program (see WaitForAll).
class WorkerThread {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    WorkerThread() = default;
    explicit WorkerThread(std::function<void()> body);
    // Waits without a deadline for a thread still joinable.
    ~WorkerThread();
    WorkerThread(WorkerThread&& other) noexcept = default;
    WorkerThread& operator=(WorkerThread&& other) noexcept;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    bool Joinable() const { return thread_.joinable(); }
    void Join();
    // Joins the thread when it ends by the deadline; otherwise detaches it
    // and answers false. Not joinable afterwards either way.
    bool JoinUntil(Deadline deadline);
    // For a thread that is never joined; WaitForAll still counts it.
    void Detach();

    // Until every worker thread started so far has ended, or the deadline
    // has passed: false then, and some are still running.
    static bool WaitForAll(Deadline deadline);
    static bool WaitForAll() { return WaitForAll(Deadline::max()); }

private:
    std::thread thread_;
    std::future<void> ended_;
};

} // namespace zarvo

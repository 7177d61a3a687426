#include "engine/WorkerThread.h"

#include <condition_variable>
#include <mutex>

namespace zarvo {

namespace {

struct Running {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
};

// Never destroyed: a thread left behind may still be on its way out when the
// process ends.
Running& AllRunning() {
    static Running* const running = new Running;
    return *running;
}

} // namespace

WorkerThread::WorkerThread(std::function<void()> body) {
    std::promise<void> ended;
    ended_ = ended.get_future();
    {
        std::lock_guard lock(AllRunning().mutex);
        ++AllRunning().count;
    }
    thread_ = std::thread([body = std::move(body), ended = std::move(ended)]() mutable {
        body();
        // What the body held (a share of the state it worked on) goes before
        // anyone hears that the thread has ended.
        body = nullptr;
        ended.set_value_at_thread_exit();
        // Told under the lock, so that a waiter cannot go on (and the
        // process end) while this thread still touches the condition.
        std::lock_guard lock(AllRunning().mutex);
        --AllRunning().count;
        AllRunning().changed.notify_all();
    });
}

WorkerThread::~WorkerThread() {
    Join();
}

WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept {
    if (this != &other) {
        Join();
        thread_ = std::move(other.thread_);
        ended_ = std::move(other.ended_);
    }
    return *this;
}

void WorkerThread::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool WorkerThread::JoinUntil(Deadline deadline) {
    if (!thread_.joinable()) {
        return true;
    }
    if (deadline == Deadline::max() || ended_.wait_until(deadline) == std::future_status::ready) {
        thread_.join();
        return true;
    }
    thread_.detach();
    return false;
}

void WorkerThread::Detach() {
    if (thread_.joinable()) {
        thread_.detach();
    }
}

bool WorkerThread::WaitForAll(Deadline deadline) {
    std::unique_lock lock(AllRunning().mutex);
    const auto none = [] { return AllRunning().count == 0; };
    if (deadline == Deadline::max()) {
        AllRunning().changed.wait(lock, none);
        return true;
    }
    return AllRunning().changed.wait_until(lock, deadline, none);
}

} // namespace zarvo

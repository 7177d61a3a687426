#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace zarvo {

// Hears on D-Bus that the user is back: logind's PrepareForSleep(false) on
// the system bus (the computer woke), the LockedHint of the user's logind
// session going from true to false (unlocked), and the screen saver's
// ActiveChanged going from true to false on the session bus. Each such change
// calls onResume once, on the watch's own thread; one wake may so call it
// several times, and whoever hears it decides what that means. A bus or a
// service that is not there is left out.
class SessionWakeWatch {
public:
    explicit SessionWakeWatch(std::function<void()> onResume);
    ~SessionWakeWatch();
    SessionWakeWatch(const SessionWakeWatch&) = delete;
    SessionWakeWatch& operator=(const SessionWakeWatch&) = delete;

    // Waits until the watch listens on every bus it reached (each bus has
    // taken its subscriptions); false at the timeout.
    bool WaitUntilListening(std::chrono::milliseconds timeout) const;

private:
    void Run();

    std::function<void()> onResume_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool listening_ = false;
    std::thread thread_;
};

} // namespace zarvo

#pragma once

#include "platform/Dispatcher.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

struct HWND__;

namespace zarvo {

// Tasks travel as posted messages to a hidden message-only window of the
// user-interface thread, so any message loop runs them: ours, a modal
// dialog's, a message box's or a menu's.
class Win32Dispatcher : public Dispatcher {
public:
    // Create on the user-interface thread: the window belongs to it.
    Win32Dispatcher();
    ~Win32Dispatcher() override;
    Win32Dispatcher(const Win32Dispatcher&) = delete;
    Win32Dispatcher& operator=(const Win32Dispatcher&) = delete;

    void Post(std::function<void()> task) override;
    void PostAfter(Clock::Duration delay, std::function<void()> task) override;
    // Runs the oldest queued task; called by the hidden window for each posted message.
    void RunQueued();
    // Runs the task of a timer that has gone off; called by the hidden window.
    void RunTimed(std::uintptr_t timer);

private:
    HWND__* window_ = nullptr;
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    // User-interface thread only.
    std::map<std::uintptr_t, std::function<void()>> timed_;
    std::uintptr_t lastTimer_ = 0;
};

} // namespace zarvo

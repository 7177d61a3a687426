#pragma once

#include "platform/Dispatcher.h"

#include <deque>
#include <functional>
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
    // Runs the oldest queued task; called by the hidden window for each posted message.
    void RunQueued();

private:
    HWND__* window_ = nullptr;
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

} // namespace zarvo

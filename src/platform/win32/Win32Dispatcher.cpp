/*
 * Runs tasks on the thread that owns a hidden message-only window. Post queues a task under the
 * mutex and posts one message for it; the window procedure finds this object through the window's
 * user data and calls RunQueued, which pops the oldest task. PostAfter arms a Win32 timer whose id
 * keys the task in timed_. On WM_TIMER the procedure kills that timer and calls RunTimed. The
 * destructor clears window_ under the lock before destroying the window, so later Posts are
 * dropped.
 */
#include "platform/win32/Win32Dispatcher.h"

#include <windows.h>

#include <algorithm>

namespace zarvo {
namespace {

constexpr wchar_t kClassName[] = L"ZarvoDispatcher";
constexpr UINT kRunQueued = WM_APP + 1;

LRESULT CALLBACK DispatcherProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunQueued) {
        // User data is zero until the constructor stores this, so such messages are ignored.
        auto* self = reinterpret_cast<Win32Dispatcher*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr) {
            self->RunQueued();
        }
        return 0;
    }
    if (message == WM_TIMER) {
        auto* self = reinterpret_cast<Win32Dispatcher*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // Killing the timer first makes it one-shot; Win32 timers otherwise repeat.
        KillTimer(window, wParam);
        if (self != nullptr) {
            self->RunTimed(wParam);
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

Win32Dispatcher::Win32Dispatcher() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &DispatcherProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass); // fails harmlessly when a second dispatcher registers again
    window_ =
        CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window_ != nullptr) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
}

Win32Dispatcher::~Win32Dispatcher() {
    HWND window = nullptr;
    {
        // Clearing window_ under the same lock as Post means a racing Post either queues before
        // this or sees null.
        std::lock_guard lock(mutex_);
        window = window_;
        window_ = nullptr;
    }
    if (window != nullptr) {
        DestroyWindow(window);
    }
}

void Win32Dispatcher::Post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (window_ == nullptr) {
        return; // shutting down: the task is dropped, as promised
    }
    queue_.push_back(std::move(task));
    // One message per task keeps the order and needs no bookkeeping of pending wake-ups.
    PostMessageW(window_, kRunQueued, 0, 0);
}

void Win32Dispatcher::RunQueued() {
    std::function<void()> task;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) {
            return;
        }
        task = std::move(queue_.front());
        queue_.pop_front();
    }
    // Run outside the lock: a task may post again, or open a modal loop that runs other tasks.
    task();
}

void Win32Dispatcher::PostAfter(Clock::Duration delay, std::function<void()> task) {
    if (window_ == nullptr) {
        return;
    }
    // Ids count up from 1, so each pending timer has its own key in timed_.
    const std::uintptr_t timer = ++lastTimer_;
    // The count is taken as milliseconds and clamped, e.g. 3 becomes USER_TIMER_MINIMUM (10).
    const auto milliseconds = std::clamp<Clock::Duration::rep>(delay.count(), USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    // If SetTimer fails the task is not kept and never runs.
    if (SetTimer(window_, timer, static_cast<UINT>(milliseconds), nullptr) != 0) {
        timed_.emplace(timer, std::move(task));
    }
}

void Win32Dispatcher::RunTimed(std::uintptr_t timer) {
    const auto found = timed_.find(timer);
    if (found == timed_.end()) {
        return;
    }
    // Moved out and erased before running, so the task may call PostAfter again.
    std::function<void()> task = std::move(found->second);
    timed_.erase(found);
    task();
}

} // namespace zarvo

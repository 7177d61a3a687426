#include "platform/win32/Win32Dispatcher.h"

#include <windows.h>

namespace zarvo {
namespace {

constexpr wchar_t kClassName[] = L"ZarvoDispatcher";
constexpr UINT kRunQueued = WM_APP + 1;

LRESULT CALLBACK DispatcherProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunQueued) {
        auto* self = reinterpret_cast<Win32Dispatcher*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr) {
            self->RunQueued();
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

} // namespace zarvo

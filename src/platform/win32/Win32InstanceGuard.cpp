/*
 * Keeps one running instance per session and passes text commands from a later start to it.
 * Acquire creates a named mutex, and a mutex that already exists means an instance runs; a later
 * start then calls BringRunningInstanceForward or SendCommand. In the running instance, OnCommand
 * starts a thread that owns a message-only window named after the mutex. SendCommand finds that
 * window and sends the request as WM_COPYDATA, with the handle of its own temporary reply window
 * in wParam. The serving thread sends the handler's answer back to that reply window while the
 * sender still waits, and the destructor ends the thread with WM_QUIT.
 */
#include "platform/win32/Win32InstanceGuard.h"

#include "common/Product.h"
#include "platform/PlatformFactory.h"
#include "platform/win32/WinText.h"

#include <windows.h>

#include <future>

namespace zarvo {

namespace {

// The two dwData tags keep a request and an answer apart, so each window procedure ignores the
// other kind of WM_COPYDATA.
constexpr ULONG_PTR kRequest = 0x5A44'0001;
constexpr ULONG_PTR kAnswer = 0x5A44'0002;
constexpr wchar_t kAnswerClass[] = L"" ZARVO_COMPACT_NAME "Answer";
// A command may apply a picture before it is answered.
constexpr UINT kAnswerWaitMs = 20000;

// The copy is exactly cbData bytes, so no terminator is needed or kept; a message without data
// reads as an empty text.
std::string CopiedText(LPARAM lParam) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    return data->lpData != nullptr ? std::string(static_cast<const char*>(data->lpData), data->cbData) : std::string();
}

// SMTO_ABORTIFHUNG and kAnswerWaitMs bound the wait on a hung or slow receiver; the result is true
// only when the message got through in that time, with the receiver's return value in result.
bool Send(HWND to, HWND from, ULONG_PTR kind, const std::string& text, DWORD_PTR* result) {
    COPYDATASTRUCT data{kind, static_cast<DWORD>(text.size()), const_cast<char*>(text.data())};
    return SendMessageTimeoutW(to, WM_COPYDATA, reinterpret_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&data),
                               SMTO_ABORTIFHUNG, kAnswerWaitMs, result) != 0;
}

LRESULT CALLBACK AnswerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA && reinterpret_cast<const COPYDATASTRUCT*>(lParam)->dwData == kAnswer) {
        // GWLP_USERDATA points at the sender's local answer string, and it is set only while the
        // reply window exists.
        auto* answer = reinterpret_cast<std::string*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (answer != nullptr) {
            *answer = CopiedText(lParam);
        }
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

Win32InstanceGuard::Win32InstanceGuard(WString mutexName, WString windowTitle)
    : mutexName_(std::move(mutexName)), windowTitle_(std::move(windowTitle)) {}

bool Win32InstanceGuard::Acquire() {
    const std::wstring name = ToWide(mutexName_);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    // Read at once: CreateMutexW also opens a mutex that already exists and reports this only
    // through the last error, which later calls would overwrite.
    const DWORD error = GetLastError();
    if (mutex == nullptr) {
        // The guard cannot be had; running is better than refusing to start.
        return true;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    // Deliberately left open: the handle is the guard for the rest of the process.
    return true;
}

bool Win32InstanceGuard::BringRunningInstanceForward() {
    const std::wstring className = ToWide(MainDialogClass);
    const std::wstring title = ToWide(windowTitle_);
    HWND found = FindWindowW(className.c_str(), title.c_str());
    if (found == nullptr) {
        return false;
    }
    // A message box or other popup of the running instance is what the user must see.
    HWND popup = GetLastActivePopup(found);
    BringWindowToTop(found);
    // IsIconic is read before SW_RESTORE changes it; only a window that was not minimized is also
    // made the foreground window.
    const bool iconic = IsIconic(popup) != FALSE;
    ShowWindow(popup, SW_RESTORE);
    if (!iconic) {
        SetForegroundWindow(popup);
    }
    return true;
}

Win32InstanceGuard::~Win32InstanceGuard() {
    if (commandThread_.joinable()) {
        // OnCommand filled in the thread id before it returned; WM_QUIT makes GetMessageW return
        // 0, so the loop ends and the window is destroyed before join.
        PostThreadMessageW(commandThreadId_, WM_QUIT, 0, 0);
        commandThread_.join();
    }
}

std::optional<std::string> Win32InstanceGuard::SendCommand(const std::string& request) {
    const std::wstring className = ToWide(CommandWindowClass);
    const std::wstring title = ToWide(mutexName_);
    HWND target = FindWindowExW(HWND_MESSAGE, nullptr, className.c_str(), title.c_str());
    if (target == nullptr) {
        return std::nullopt;
    }
    WNDCLASSW answerClass{};
    answerClass.lpfnWndProc = AnswerProc;
    answerClass.hInstance = GetModuleHandleW(nullptr);
    answerClass.lpszClassName = kAnswerClass;
    // A later call finds the class already registered and fails, and CreateWindowExW uses the
    // existing registration just the same.
    RegisterClassW(&answerClass);
    HWND replies =
        CreateWindowExW(0, kAnswerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, answerClass.hInstance, nullptr);
    if (replies == nullptr) {
        return std::nullopt;
    }
    std::string answer;
    // The answer string outlives the reply window: the serving thread's answer arrives as a sent
    // message, handled while SendMessageTimeoutW waits, and the window is destroyed before this
    // function returns.
    SetWindowLongPtrW(replies, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&answer));
    DWORD_PTR result = 0;
    // While this waits, the answer sent to our window is taken in.
    const bool delivered = Send(target, replies, kRequest, request, &result);
    DestroyWindow(replies);
    // There are three outcomes: nullopt when no instance listens or no reply window exists, an
    // empty text when the request did not get through in time, and otherwise the stored answer,
    // which is empty if none came.
    if (!delivered) {
        return std::string();
    }
    return answer;
}

void Win32InstanceGuard::OnCommand(std::function<std::string(const std::string&)> handler) {
    std::lock_guard lock(commandMutex_);
    commandHandler_ = std::move(handler);
    if (commandThread_.joinable()) {
        return;
    }
    std::promise<unsigned long> started;
    std::future<unsigned long> threadId = started.get_future();
    // The lambda owns the promise; get() below waits until the thread has its queue, so
    // commandThreadId_ is set before the destructor can need it.
    commandThread_ = std::thread([this, started = std::move(started)]() mutable { ServeCommands(started); });
    commandThreadId_ = threadId.get();
}

void Win32InstanceGuard::ServeCommands(std::promise<unsigned long>& started) {
    // A lambda without captures converts to a plain window procedure, so the guard is reached
    // through GWLP_USERDATA instead.
    const auto proc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message != WM_COPYDATA || reinterpret_cast<const COPYDATASTRUCT*>(lParam)->dwData != kRequest) {
            return DefWindowProcW(window, message, wParam, lParam);
        }
        auto* guard = reinterpret_cast<Win32InstanceGuard*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (guard == nullptr) {
            return FALSE;
        }
        std::function<std::string(const std::string&)> handler;
        {
            // The handler is copied under the lock and called outside it, so OnCommand can replace
            // it meanwhile.
            std::lock_guard lock(guard->commandMutex_);
            handler = guard->commandHandler_;
        }
        const std::string answer = handler ? handler(CopiedText(lParam)) : std::string("unknown");
        DWORD_PTR ignored = 0;
        // The answer goes to the asker's reply window, whose handle is in wParam, and is cut at
        // the first newline: "ok\nmore" sends "ok", and a text without a newline is sent whole.
        Send(reinterpret_cast<HWND>(wParam), window, kAnswer, answer.substr(0, answer.find('\n')), &ignored);
        return TRUE;
    };
    const std::wstring className = ToWide(CommandWindowClass);
    const std::wstring title = ToWide(mutexName_);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = proc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className.c_str();
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, className.c_str(), title.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
    if (window != nullptr) {
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // The queue exists once this thread has looked at it; from here on the
    // window can be found and the thread told to end.
    MSG message;
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    started.set_value(GetCurrentThreadId());
    // The id is handed over even when no window was made, so OnCommand never waits forever; the
    // thread then just ends.
    if (window == nullptr) {
        return;
    }
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    DestroyWindow(window);
}

// The guard gets the default mutex name and window title.
std::unique_ptr<InstanceGuard> CreateInstanceGuard() {
    return std::make_unique<Win32InstanceGuard>();
}

} // namespace zarvo

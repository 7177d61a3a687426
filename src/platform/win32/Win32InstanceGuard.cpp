#include "platform/win32/Win32InstanceGuard.h"

#include "platform/PlatformFactory.h"
#include "platform/win32/WinText.h"

#include <windows.h>

namespace zarvo {

Win32InstanceGuard::Win32InstanceGuard(WString mutexName, WString windowTitle)
    : mutexName_(std::move(mutexName)), windowTitle_(std::move(windowTitle)) {}

bool Win32InstanceGuard::Acquire() {
    const std::wstring name = ToWide(mutexName_);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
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
    const bool iconic = IsIconic(popup) != FALSE;
    ShowWindow(popup, SW_RESTORE);
    if (!iconic) {
        SetForegroundWindow(popup);
    }
    return true;
}

std::unique_ptr<InstanceGuard> CreateInstanceGuard() {
    return std::make_unique<Win32InstanceGuard>();
}

} // namespace zarvo

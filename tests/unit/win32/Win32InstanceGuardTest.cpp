#include "platform/win32/Win32InstanceGuard.h"

#include "common/Text.h"
#include "platform/PlatformFactory.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace zarvo {
namespace {

// When this program is started with ZARVO_GUARD_PROBE in its environment it is a
// second process for the tests below: it tries the guard named there ("*" for
// the program's own guard) and ends at once, before any test runs, with
// ProbeFirst or ProbeSecond as its exit code.
constexpr DWORD ProbeFirst = 10;
constexpr DWORD ProbeSecond = 11;
constexpr wchar_t ProbeVariable[] = L"ZARVO_GUARD_PROBE";

const bool probed = [] {
    wchar_t name[256];
    const DWORD length = GetEnvironmentVariableW(ProbeVariable, name, 256);
    if (length == 0 || length >= 256) {
        return false;
    }
    const WString guardName(name, name + length);
    const auto guard = guardName == u"*" ? CreateInstanceGuard() : std::make_unique<Win32InstanceGuard>(guardName);
    ExitProcess(guard->Acquire() ? ProbeFirst : ProbeSecond);
}();

// Runs this program as a probe of the guard `name` and returns its exit code.
DWORD ProbeInAnotherProcess(const WString& name) {
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring commandLine = L"\"" + std::wstring(program) + L"\"";
    SetEnvironmentVariableW(ProbeVariable, std::wstring(name.begin(), name.end()).c_str());
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    const BOOL started =
        CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(ProbeVariable, nullptr);
    if (!started) {
        ADD_FAILURE() << "the probe did not start: " << GetLastError();
        return 0;
    }
    // Not a time limit on the probe: only a net against a hung run.
    DWORD code = 0;
    if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &code);
    } else {
        ADD_FAILURE() << "the probe did not end";
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// A name no other test or run uses, so that tests do not see each other's guards.
WString UniqueName(const char* what) {
    static int counter = 0;
    return u"Zarvo.Test." + FromAscii(what) + u"." + ToDecimal(static_cast<std::int64_t>(GetCurrentProcessId())) +
           u"." + ToDecimal(++counter);
}

TEST(Win32InstanceGuard, FirstAcquireWinsAndTheGuardOutlivesItsObject) {
    const WString name = UniqueName("Same");
    {
        Win32InstanceGuard first(name);
        EXPECT_TRUE(first.Acquire());
    }
    Win32InstanceGuard second(name);
    EXPECT_FALSE(second.Acquire());
    Win32InstanceGuard third(name);
    EXPECT_FALSE(third.Acquire());
}

TEST(Win32InstanceGuard, AnotherProcessSeesTheGuardUntilItsHolderEnds) {
    const WString name = UniqueName("Process");
    // The probe's own guard goes away with the probe.
    EXPECT_EQ(ProbeInAnotherProcess(name), ProbeFirst);
    EXPECT_EQ(ProbeInAnotherProcess(name), ProbeFirst);
    Win32InstanceGuard guard(name);
    ASSERT_TRUE(guard.Acquire());
    EXPECT_EQ(ProbeInAnotherProcess(name), ProbeSecond);
}

TEST(Win32InstanceGuard, TheProgramsGuardIsItsNamedMutex) {
    // Held here only for this test, through a handle of its own, so the other tests
    // of this process never find the program's guard taken.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Zarvo.Created.By.Quennick");
    ASSERT_NE(mutex, nullptr);
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(ProbeInAnotherProcess(u"*"), ProbeSecond);
    CloseHandle(mutex);
    EXPECT_EQ(ProbeInAnotherProcess(u"*"), ProbeFirst);
}

TEST(Win32InstanceGuard, AGuardThatCannotBeMadeCountsAsFirst) {
    // A name taken by an object of another kind, and a name in a namespace that does not exist.
    const WString eventName = UniqueName("Event");
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, std::wstring(eventName.begin(), eventName.end()).c_str());
    ASSERT_NE(event, nullptr);
    for (const WString& name : {eventName, WString(u"NoSuchNamespace\\Zarvo.Test")}) {
        Win32InstanceGuard guard(name);
        EXPECT_TRUE(guard.Acquire()) << ToUtf8(name);
        Win32InstanceGuard again(name);
        EXPECT_TRUE(again.Acquire()) << ToUtf8(name);
    }
    CloseHandle(event);
}

// A stand-in for the running instance's main dialog: a window of the system
// dialog class with the searched title, optionally with a popup it owns.
class DialogWindows {
public:
    explicit DialogWindows(const WString& title) {
        const std::wstring wideTitle(title.begin(), title.end());
        main = CreateWindowExW(0, L"#32770", wideTitle.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    HWND AddPopup() {
        popup = CreateWindowExW(0, L"#32770", L"Popup", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 40, 200, 100, main,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
        return popup;
    }
    ~DialogWindows() {
        if (popup != nullptr) {
            DestroyWindow(popup);
        }
        if (main != nullptr) {
            DestroyWindow(main);
        }
    }
    DialogWindows(const DialogWindows&) = delete;
    DialogWindows& operator=(const DialogWindows&) = delete;

    HWND main = nullptr;
    HWND popup = nullptr;
};

TEST(Win32InstanceGuard, BringsAMinimizedDialogBackOnlyWhenOneIsThere) {
    const WString title = UniqueName("Title");
    Win32InstanceGuard guard(UniqueName("Forward"), title);
    EXPECT_FALSE(guard.BringRunningInstanceForward());

    DialogWindows windows(title);
    ASSERT_NE(windows.main, nullptr);
    ShowWindow(windows.main, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(windows.main));
    EXPECT_TRUE(guard.BringRunningInstanceForward());
    EXPECT_FALSE(IsIconic(windows.main));
    EXPECT_TRUE(IsWindowVisible(windows.main));

    // A window of another class with the same title is not the program's dialog.
    DestroyWindow(windows.main);
    windows.main = nullptr;
    HWND other = CreateWindowExW(0, L"STATIC", std::wstring(title.begin(), title.end()).c_str(), WS_OVERLAPPED, 0, 0,
                                 100, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(guard.BringRunningInstanceForward());
    DestroyWindow(other);
}

TEST(Win32InstanceGuard, TheDialogsLastActivePopupIsTheOneRestored) {
    const WString title = UniqueName("Owner");
    DialogWindows windows(title);
    ASSERT_NE(windows.main, nullptr);
    ASSERT_NE(windows.AddPopup(), nullptr);
    SetActiveWindow(windows.popup);
    ASSERT_EQ(GetLastActivePopup(windows.main), windows.popup);
    ShowWindow(windows.popup, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(windows.popup));

    Win32InstanceGuard guard(UniqueName("Popup"), title);
    EXPECT_TRUE(guard.BringRunningInstanceForward());
    EXPECT_FALSE(IsIconic(windows.popup));
}

// A command reaches only the guard of its own name, and its one-line answer
// comes back, long enough for a status with a file name in it.
TEST(Win32InstanceGuard, CommandsReachTheRunningGuardAndAreAnswered) {
    Win32InstanceGuard first(u"Zarvo.Test.Commands");
    Win32InstanceGuard client(u"Zarvo.Test.Commands");
    Win32InstanceGuard stranger(u"Zarvo.Test.Commands.Other");
    EXPECT_EQ(client.SendCommand("next"), std::nullopt) << "nothing listens yet";
    std::string heard;
    first.OnCommand([&](const std::string& word) {
        heard = word;
        return word == "status" ? "status " + std::string(5000, 'x') + "\nsecond line" : std::string("refused no");
    });
    EXPECT_EQ(client.SendCommand("pause"), "refused no");
    EXPECT_EQ(heard, "pause");
    EXPECT_EQ(client.SendCommand("status"), "status " + std::string(5000, 'x'));
    EXPECT_EQ(stranger.SendCommand("next"), std::nullopt);
}

} // namespace
} // namespace zarvo

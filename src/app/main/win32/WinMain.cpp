// The Windows program's entry: makes the platform objects, prepares COM and
// the common controls on this (the user-interface) thread, and hands over to
// the portable run, whose result is the exit code.
#include "app/ProgramServices.h"
#include "app/RemoteCommand.h"
#include "app/RunProgram.h"
#include "common/Clock.h"
#include "platform/DirectoryReader.h"
#include "platform/FileOps.h"
#include "platform/PlatformFactory.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32DialogHost.h"
#include "platform/win32/Win32UserInterface.h"
#include "platform/win32/WinText.h"

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <memory>
#include <shellapi.h>
#include <string>
#include <vector>

namespace {

int RunWithPlatform(const wchar_t* commandLine) {
    using namespace zarvo;
    const auto registry = CreateUserRegistry();
    const auto system = CreateSystemInfo();
    const auto guard = CreateInstanceGuard();
    // Made directly: <windows.h> turns the name CreateDesktop into one of its own.
    const auto desktop = std::make_unique<Win32Desktop>();
    const auto files = CreateFileOps();
    const auto reader = CreateDirectoryReader();
    Win32UserInterface ui;
    // Made after COM and the common controls, and gone before COM is closed.
    Win32DialogHost host;
    ProgramServices services{*registry, *system, *guard, *desktop, *files, *reader, ui, host, SystemClock()};
    return RunProgram(services, FromWide(commandLine != nullptr ? commandLine : L""));
}

std::vector<std::string> Arguments() {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; list != nullptr && i < count; ++i) {
        arguments.push_back(zarvo::ToUtf8(zarvo::FromWide(list[i])));
    }
    LocalFree(list);
    return arguments;
}

// A program without a console writes to where its output was sent or, when
// started from a console window, to that console.
void Write(DWORD which, const std::string& text) {
    if (text.empty()) {
        return;
    }
    HANDLE handle = GetStdHandle(which);
    bool opened = false;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        AttachConsole(ATTACH_PARENT_PROCESS); // fails harmlessly when already attached
        handle = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
        opened = handle != INVALID_HANDLE_VALUE;
    }
    DWORD written = 0;
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
    if (opened) {
        CloseHandle(handle);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    // A command to the running instance: served and gone, no window of its own.
    const zarvo::ParsedCommandLine parsed = zarvo::ParseCommandLine(Arguments(), {"--", "/"});
    if (parsed.action != zarvo::ParsedCommandLine::Action::Run) {
        std::string out;
        std::string err;
        const int code = zarvo::RunCommandLine(parsed, *zarvo::CreateInstanceGuard(), out, err);
        Write(STD_OUTPUT_HANDLE, out);
        Write(STD_ERROR_HANDLE, err);
        return code;
    }
    // The result is not looked at: the wallpaper calls open COM on their own threads as well.
    CoInitialize(nullptr);
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS;
    InitCommonControlsEx(&controls);
    const int exitCode = RunWithPlatform(commandLine);
    CoUninitialize();
    return exitCode;
}

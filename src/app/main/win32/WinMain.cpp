// The Windows program's entry: makes the platform objects, prepares COM and
// the common controls on this (the user-interface) thread, and hands over to
// the portable run, whose result is the exit code.
#include "app/ProgramServices.h"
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

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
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

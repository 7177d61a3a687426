#include "platform/win32/Win32SystemInfo.h"

#include "common/Text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <optional>

namespace zarvo {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const wchar_t* name, const wchar_t* value) : name_(name) {
        wchar_t buffer[32768];
        const DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
        if (length > 0 && length < 32768) {
            old_ = std::wstring(buffer, length);
        }
        SetEnvironmentVariableW(name, value);
    }
    ~ScopedEnvironment() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

TEST(Win32SystemInfo, ModulePathNamesThisProgram) {
    const auto path = Win32SystemInfo().ModulePath();
    EXPECT_TRUE(path.is_absolute()) << path;
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
    EXPECT_TRUE(EqualsNoCase(path.filename().u16string(), u"zarvo_unit_tests.exe")) << path;
}

TEST(Win32SystemInfo, AdministratorAnswerAgreesWithTheShell) {
    // The shell asks the same question of the same token by other means.
    EXPECT_EQ(Win32SystemInfo().IsAdministrator(), IsUserAnAdmin() != FALSE);
}

TEST(Win32SystemInfo, MajorVersionIsTheOneWindowsReports) {
    const int major = Win32SystemInfo().OsMajorVersion();
    EXPECT_GE(major, 5);
    EXPECT_EQ(major, static_cast<int>(LOBYTE(LOWORD(GetVersion()))));
}

TEST(Win32SystemInfo, DefaultBackgroundDirectoryFollowsSystemRoot) {
    wchar_t windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    ASSERT_GT(length, 0u);
    const WString windowsDirectory(windows, windows + length);
    EXPECT_TRUE(EqualsNoCase(Win32SystemInfo().DefaultBackgroundDirectory(), windowsDirectory + u"\\Web\\Wallpaper"));

    const std::wstring longRoot = L"D:\\" + std::wstring(400, L'r');
    struct Case {
        const wchar_t* systemRoot; // null: unset
        WString expected;
    };
    const Case cases[] = {
        {L"D:\\Elsewhere", u"D:\\Elsewhere\\Web\\Wallpaper"},
        // Longer than any fixed path buffer: still whole.
        {longRoot.c_str(), u"D:\\" + WString(400, u'r') + u"\\Web\\Wallpaper"},
        // Unset: the text stays as written, as the expansion leaves it.
        {nullptr, u"%systemroot%\\Web\\Wallpaper"},
    };
    for (const auto& c : cases) {
        ScopedEnvironment root(L"SystemRoot", c.systemRoot);
        EXPECT_EQ(Win32SystemInfo().DefaultBackgroundDirectory(), c.expected) << ToUtf8(c.expected);
    }
}

} // namespace
} // namespace zarvo

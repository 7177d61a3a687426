#include "platform/linux/settings/AutostartMirror.h"
#include "platform/linux/settings/RegFileRegistry.h"
#include "settings/RegData.h"
#include "unit/linux/RegFileTempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zarvo {
namespace {

using regfiletest::ReadWholeFile;
using regfiletest::RegFileTempDir;

TEST(AutostartMirror, ExecLineIsQuotedByTheDesktopEntryRules) {
    // Each Exec value as it stands in the file: quoting first, then the
    // string escapes of a desktop file (so a quoted backslash is four).
    const struct {
        WString commandLine;
        std::string exec;
    } cases[] = {
        {u"\"/usr/bin/zarvo\" /s", "/usr/bin/zarvo /s"},
        {u"\"/home/me/my apps/zarvo\" /s", "\"/home/me/my apps/zarvo\" /s"},
        {u"\"/opt/a$b/zarvo\" /s", "\"/opt/a\\\\$b/zarvo\" /s"},
        {u"\"/opt/a`b`/zarvo\" /s", "\"/opt/a\\\\`b\\\\`/zarvo\" /s"},
        {u"\"/opt/a\\b/zarvo\" /s", "\"/opt/a\\\\\\\\b/zarvo\" /s"},
        {u"\"/opt/say \"hi\"/zarvo\" /s", "\"/opt/say \\\\\"hi\\\\\"/zarvo\" /s"},
        {u"\"/opt/100%/zarvo\" /s", "/opt/100%%/zarvo /s"},
        {u"\"/opt/50% off/zarvo\" /s", "\"/opt/50%% off/zarvo\" /s"},
        {u"\"/opt/it's/zarvo\" /s", "\"/opt/it's/zarvo\" /s"},
        {u"\"/opt/a=b/zarvo\" /s", "\"/opt/a=b/zarvo\" /s"},
        {u"\"/opt/line\nbreak/zarvo\" /s", "\"/opt/line\\nbreak/zarvo\" /s"},
        {u"\"/opt/caf\u00e9/zarvo\" -s", "/opt/caf\xc3\xa9/zarvo -s"},
        {u"/usr/bin/zarvo /s", "/usr/bin/zarvo /s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AutostartMirror::ExecLine(AutostartMirror::ProgramArguments(c.commandLine)), c.exec)
            << ToUtf8(c.commandLine);
    }
}

TEST(AutostartMirror, OtherCommandLinesFollowTheWindowsRules) {
    const struct {
        WString commandLine;
        std::vector<WString> arguments;
    } cases[] = {
        {u"\"C:\\Program Files\\z.exe\" /s", {u"C:\\Program Files\\z.exe", u"/s"}},
        {u"prog a\\\\\"b c\" d", {u"prog", u"a\\b c", u"d"}},
        {u"prog a\\\"b", {u"prog", u"a\"b"}},
        {u"prog a\\\\b", {u"prog", u"a\\\\b"}},
        {u"prog \"\" x", {u"prog", u"", u"x"}},
        {u"prog \"a\"\"b\"", {u"prog", u"a\"b"}},
        {u"  ", {u""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AutostartMirror::SplitWindowsCommandLine(c.commandLine), c.arguments) << ToUtf8(c.commandLine);
    }
}

// The real reader of the entry: GLib's launcher starts a helper from a folder
// whose name holds the characters that need care, and the helper records the
// arguments it was given. A "%" is left out: GLib looks for the program before
// it turns "%%" back into "%", so it finds no program whose path holds one.
TEST(AutostartMirror, DesktopLauncherStartsTheProgramWithItsArguments) {
    if (std::system("command -v gio >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
    }
    RegFileTempDir temp;
    const std::filesystem::path folder = temp.path() / "my \"odd\" $HOME `x` \\ it's (all) apps";
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / "zarvo";
    std::filesystem::copy_file(std::filesystem::path(ZARVO_TOOLS_DIR) / "regfile_print_args", program);

    const std::filesystem::path autostart = temp.path() / "autostart";
    RegFileRegistry registry(temp.path() / "zarvo-desktop" / "registry.reg", autostart);
    RegKey run = 0;
    ASSERT_EQ(registry.Open(hkey::CurrentUser, u"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                            access::Read | access::Write, &run),
              regerr::Success);
    const WString commandLine = u"\"" + FromUtf8(program.string()) + u"\" /s";
    ASSERT_EQ(registry.SetValue(run, u"Zarvo Desktop", regtype::Sz, EncodeString(commandLine)), regerr::Success);

    const std::filesystem::path out = temp.path() / "args.txt";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("ZARVO_ARGS_OUT", out.c_str(), 1);
        const std::string entry = (autostart / "zarvo-desktop.desktop").string();
        ::execlp("gio", "gio", "launch", entry.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadWholeFile(autostart / "zarvo-desktop.desktop");
    // The launcher does not wait for the program; the helper's file appears whole.
    for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string expected = std::to_string(program.string().size()) + ":" + program.string() + "\n2:/s\n";
    EXPECT_EQ(ReadWholeFile(out), expected);
}

} // namespace
} // namespace zarvo

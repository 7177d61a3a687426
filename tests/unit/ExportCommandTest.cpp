/*
 * Tests for the command that exports the settings key, its Dirs subkey and, when asked, the Run
 * value to a .reg file picked in a save dialog. The registry under test and a scripted interface
 * stand in for the system: FillSettings stores the values, Export queues a file name for the
 * dialog and runs the command, and Contents reads back the bytes that were written. The tests
 * check the message box each path ends with, the fields of the save dialog request, and the exact
 * file text in 8-bit form or, once any text goes beyond ASCII, in UTF-16LE.
 */
#include "export/ExportCommand.h"
#include "common/PathText.h"
#include "host/FileBytes.h"
#include "host/ScriptedUserInterface.h"
#include "host/TestRegistry.h"
#include "settings/RegData.h"
#include "ui/RecordDialogWindow.h"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

using test::ReadWholeFile;
using test::Utf16LeFile;

// Registry paths and the Run value name and data that the expected files below spell out.
constexpr char16_t Settings[] = u"Software\\Zarvo Desktop";
constexpr char16_t Dirs[] = u"Software\\Zarvo Desktop\\Dirs";
constexpr char16_t RunKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char16_t RunValue[] = u"Zarvo Desktop";
constexpr char16_t RunData[] = u"\"C:\\Program Files\\Zarvo\\zarvo.exe\" /s";

// The file expected when all text is ASCII, with CRLF line ends; backslashes and quotes inside
// values appear escaped with a backslash.
constexpr char EightBitTree[] = "Windows Registry Editor Version 5.00\r\n"
                                ";;Registry Settings by Zarvo Desktop v1.23\r\n"
                                "\r\n"
                                "[HKEY_CURRENT_USER\\Software\\Zarvo Desktop]\r\n"
                                "@=\"(Default)\"\r\n"
                                "\"Formats\"=dword:00000001\r\n"
                                "\"Minutes\"=dword:00000003\r\n"
                                "\"PerScreen\"=dword:00000001\r\n"
                                "\r\n"
                                "[HKEY_CURRENT_USER\\Software\\Zarvo Desktop\\Dirs]\r\n"
                                "\"0\"=\"C:\\\\Pictures\"\r\n"
                                "\"Count\"=dword:00000001\r\n";
// Appended after the tree only when run at login is on and the Run value exists.
constexpr char EightBitRunSection[] = "\r\n"
                                      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
                                      "\"Zarvo Desktop\"=\"\\\"C:\\\\Program Files\\\\Zarvo\\\\zarvo.exe\\\" /s\"\r\n";

class ExportCommandTest : public ::testing::Test {
protected:
    // Each test starts without the Run value, so only tests that set it see it exported.
    ExportCommandTest() { reg.DeleteValue(RunKey, RunValue); }
    ~ExportCommandTest() override {
        Registry& r = reg.registry();
        RegKey settings = 0;
        // The Dirs subkey is deleted only if the settings key can be opened; Open returns 0 on
        // success.
        if (r.Open(hkey::CurrentUser, Settings, access::Read | access::Write, &settings) == 0) {
            r.DeleteKey(settings, u"Dirs");
            r.Close(settings);
        }
    }

    void FillSettings(WStringView folder = u"C:\\Pictures") {
        reg.SetString(Settings, u"", u"(Default)");
        // The options of the Options dialog go with the rest of the key.
        reg.SetDword(Settings, u"Formats", 1);
        reg.SetDword(Settings, u"Minutes", 3);
        reg.SetDword(Settings, u"PerScreen", 1);
        // In name order: Windows lists values in the order they were made, Wine by name.
        reg.SetString(Dirs, u"0", folder);
        reg.SetDword(Dirs, u"Count", 1);
    }

    // The user picks out.reg in the save dialog.
    void Export(bool runOnLogin, const char* name = "out.reg") {
        // The queued file name is what the save dialog returns, so it stands for the user's
        // choice.
        ui.QueueSaveFile(PathToText(reg.dir() / name));
        command.Run(&window, runOnLogin);
    }

    std::string Contents(const char* name = "out.reg") const { return ReadWholeFile(reg.dir() / name); }

    // Exactly one box is expected, owned by the window, with the product caption and the given
    // text and flags.
    void ExpectOnlyBox(WStringView text, unsigned flags) {
        const auto boxes = ui.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].owner, &window);
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].caption, u"Zarvo Desktop");
        EXPECT_EQ(boxes[0].flags, flags);
    }

    test::TestRegistry reg;
    test::ScriptedUserInterface ui;
    RecordDialogWindow window;
    ExportCommand command{reg.registry(), ui};
};

// Without stored settings the command warns and stops before the save dialog, so no file is
// created.
TEST_F(ExportCommandTest, WithoutSettingsAsksToSaveFirst) {
    Export(false);
    ExpectOnlyBox(u"Please save your options first.", mb::IconWarning);
    EXPECT_TRUE(ui.SaveRequests().empty());
    EXPECT_FALSE(std::filesystem::exists(reg.dir() / "out.reg"));
}

TEST_F(ExportCommandTest, CancelledSaveDialogDoesNothing) {
    // No file name is queued, so the save dialog returns nothing and the command ends with no box.
    FillSettings();
    command.Run(&window, true);
    const auto requests = ui.SaveRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].filterName, u"Registration Files (*.reg)");
    EXPECT_EQ(requests[0].filterPattern, u"*.reg");
    EXPECT_EQ(requests[0].defaultExtension, u"reg");
    EXPECT_EQ(requests[0].initialName, u"ZarvoDesktop");
    EXPECT_TRUE(requests[0].overwritePrompt);
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(ExportCommandTest, ExportsTheTreeAndTheRunValueWhileItIsOn) {
    struct Case {
        const char* what;
        bool runOnLogin;
        bool runValueStored;
        std::string file;
    };
    // With run at login off, the Run value is left out even though it is stored; on but missing,
    // only the Run section header is written.
    const Case cases[] = {
        {"run at login off", false, true, EightBitTree},
        {"run at login on", true, true, std::string(EightBitTree) + EightBitRunSection},
        {"run value gone", true, false,
         std::string(EightBitTree) + "\r\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"},
    };
    FillSettings();
    for (const auto& c : cases) {
        // The Run value is written again for every case, because an earlier case may have deleted
        // it.
        reg.SetString(RunKey, RunValue, RunData);
        if (!c.runValueStored) {
            reg.DeleteValue(RunKey, RunValue);
        }
        // Twice to the same file: the second export replaces the first.
        for (int round = 0; round < 2; ++round) {
            ui.ClearRecords();
            Export(c.runOnLogin);
            ExpectOnlyBox(u"Settings exported successfully!", mb::IconInformation);
            EXPECT_EQ(Contents(), c.file) << c.what;
        }
    }
}

// A single character beyond ASCII anywhere, in the Run value or in a stored directory, makes the
// whole file UTF-16LE, with the other sections written the same way and not left as 8-bit text.
TEST_F(ExportCommandTest, TextBeyondAsciiAnywhereMakesTheWholeFileUtf16) {
    const WString runSection = u"\r\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
                               u"\"Zarvo Desktop\"=\"\\\"C:\\\\\u041f\u0440\u043e\u0433\\\\z.exe\\\" /s\"\r\n";
    const WString asciiTree = u"Windows Registry Editor Version 5.00\r\n"
                              u";;Registry Settings by Zarvo Desktop v1.23\r\n"
                              u"\r\n"
                              u"[HKEY_CURRENT_USER\\Software\\Zarvo Desktop]\r\n"
                              u"@=\"(Default)\"\r\n"
                              u"\"Formats\"=dword:00000001\r\n"
                              u"\"Minutes\"=dword:00000003\r\n"
                              u"\"PerScreen\"=dword:00000001\r\n"
                              u"\r\n"
                              u"[HKEY_CURRENT_USER\\Software\\Zarvo Desktop\\Dirs]\r\n";
    const WString count = u"\"Count\"=dword:00000001\r\n";

    // Only the Run value needs it: the tree is written in the same form.
    FillSettings();
    // The Run data holds Cyrillic text, while the tree stays ASCII.
    reg.SetString(RunKey, RunValue, u"\"C:\\\u041f\u0440\u043e\u0433\\z.exe\" /s");
    Export(true);
    ExpectOnlyBox(u"Settings exported successfully!", mb::IconInformation);
    EXPECT_EQ(Contents(), Utf16LeFile(asciiTree + u"\"0\"=\"C:\\\\Pictures\"\r\n" + count + runSection));

    // Only the tree needs it: so does the Run section.
    ui.ClearRecords();
    // Now the directory holds a non-ASCII letter and the Run data is ASCII again.
    FillSettings(u"C:\\Caf\u00e9");
    reg.SetString(RunKey, RunValue, RunData);
    Export(true);
    ExpectOnlyBox(u"Settings exported successfully!", mb::IconInformation);
    EXPECT_EQ(Contents(),
              Utf16LeFile(asciiTree + u"\"0\"=\"C:\\\\Caf\u00e9\"\r\n" + count +
                          u"\r\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
                          u"\"Zarvo Desktop\"=\"\\\"C:\\\\Program Files\\\\Zarvo\\\\zarvo.exe\\\" /s\"\r\n"));
}

TEST_F(ExportCommandTest, FileThatCannotBeCreated) {
    FillSettings();
    // The folder does not exist, so the file cannot be created.
    Export(false, "missing-folder/out.reg");
    const auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    // The create error box has no owner and plain Ok flags, while the second box is owned by the
    // window with the error icon.
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].text, u"Error while creating the file");
    EXPECT_EQ(boxes[0].caption, u"Zarvo Desktop");
    EXPECT_EQ(boxes[0].flags, mb::Ok);
    EXPECT_EQ(boxes[1].owner, &window);
    EXPECT_EQ(boxes[1].text, u"Error while exporting the settings!");
    EXPECT_EQ(boxes[1].caption, u"Zarvo Desktop");
    EXPECT_EQ(boxes[1].flags, mb::IconError);
}

} // namespace
} // namespace zarvo

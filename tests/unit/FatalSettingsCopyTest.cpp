#include "host/FatalStartRig.h"
#include "settings/SettingsKeys.h"

#include <functional>

namespace zarvo::test {
namespace {

// A whole store that lacks one of the values, or holds one of the wrong type,
// ends the start with the message and everything cleared, as it always did;
// but a copy of what was stored is kept first: on Linux the settings file
// beside itself, on Windows an export in the program's local data folder.
TEST_F(FatalStartTest, SettingsThatCannotBeUsedAreCopiedBeforeEverythingIsCleared) {
    struct Damage {
        const char* what;
        std::function<void()> apply;
        const char* keptLine; // shows that the copy holds the store as it was
    };
    const Damage damages[] = {
        {"Sort missing", [&] { registry.DeleteValue(keys::Settings, keys::Sort); }, "\"Minutes\"=dword:0000000b"},
        {"Loading missing", [&] { registry.DeleteValue(keys::Settings, keys::Loading); }, "\"Minutes\"=dword:0000000b"},
        {"SubDir missing", [&] { registry.DeleteValue(keys::Settings, keys::SubDir); }, "\"Minutes\"=dword:0000000b"},
        {"Minutes as text", [&] { registry.SetString(keys::Settings, keys::Minutes, u"11"); }, "\"Minutes\"=\"11\""},
        {"Hours as bytes",
         [&] {
             registry.SetRaw(keys::Settings, keys::Hours, regtype::Binary, {7, 9});
         },
         "\"Hours\"=hex:07,09"},
        {"Position of one byte", [&] { registry.SetRaw(keys::Settings, keys::Position, regtype::Dword, {1}); },
         "\"Position\"=hex(4):01"},
    };
    const bool ownFile = !registry.RegFilePath().empty();
    const std::filesystem::path copyFolder =
        ownFile ? registry.RegFilePath().parent_path() : rig.system->LocalDataFolder();
    const std::string copyStart = ownFile ? "registry.reg.cleared-" : "Settings.cleared-";
    ASSERT_FALSE(copyFolder.empty());

    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        RecordDialogWindow* const window = Open(services);
        ASSERT_NE(window, nullptr);
        host.Click(*window, idc::RunOnLoginCheck); // so that the Run value exists
        dialog.reset();
        registry.SetDword(keys::Settings, keys::Minutes, 11);
        damage.apply();
        const std::string stored = ownFile ? ReadWholeFile(registry.RegFilePath()) : std::string();
        rig.ui.ClearRecords();
        const std::size_t quits = host.quitCodes().size();

        const std::string said = FailingStart(services);
        const std::filesystem::path copy = KeptCopy(said);
        ASSERT_FALSE(copy.empty()) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
        EXPECT_EQ(PathToText(copy.parent_path()), PathToText(copyFolder));
        const std::string name = ToUtf8(PathToText(copy.filename()));
        EXPECT_EQ(name.rfind(copyStart, 0), 0u) << name;
        if (ownFile) {
            EXPECT_EQ(ReadWholeFile(copy), stored);
        } else {
            EXPECT_EQ(copy.extension().string(), ".reg");
        }
        const std::string text = TextOf(copy);
        for (const std::string& line :
             {std::string("[HKEY_CURRENT_USER\\Software\\" ZARVO_PRODUCT_NAME "]"),
              std::string("[HKEY_CURRENT_USER\\Software\\" ZARVO_PRODUCT_NAME "\\Dirs]"),
              std::string("\"Count\"=dword:00000001"),
              std::string("[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]"),
              std::string("\"" ZARVO_PRODUCT_NAME "\"=\"\\\""), std::string(damage.keptLine)}) {
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
        }

        EXPECT_EQ(rig.ui.BoxTexts(), std::vector<WString>{texts::SettingsWriteFailed});
        EXPECT_EQ(rig.ui.Boxes()[0].flags, mb::Ok | mb::IconError);
        EXPECT_FALSE(registry.HasKey(keys::Settings));
        EXPECT_FALSE(registry.HasValue(keys::Run, keys::RunValue));
        EXPECT_EQ(
            std::vector<int>(host.quitCodes().begin() + static_cast<std::ptrdiff_t>(quits), host.quitCodes().end()),
            (std::vector<int>{2, 0}));
        std::filesystem::remove(copy);
    }
}

} // namespace
} // namespace zarvo::test

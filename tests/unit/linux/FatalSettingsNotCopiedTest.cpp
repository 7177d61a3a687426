#include "host/FatalStartRig.h"
#include "host/TempDir.h"
#include "platform/linux/settings/RegFileRegistry.h"
#include "settings/RegistryKey.h"
#include "settings/SettingsKeys.h"

#include <sys/stat.h>
#include <unistd.h>

namespace zarvo::test {
namespace {

// When no copy of the settings can be made, nothing is cleared: the start ends
// after the same message, with the settings file as it was.
TEST_F(FatalStartTest, SettingsFileThatCannotBeCopiedIsLeftAsItIs) {
    struct Place {
        const char* what;
        std::string fileName;
        bool readOnlyFolder;
    };
    const Place places[] = {
        // The copy's name ("<name>.cleared-<time>", 24 more) is longer than a
        // folder entry can be, while the file and the program's own files
        // beside it (the lock, 5 more, and the temporary of a replace, 22
        // more) fit: writing works, and so would the clearing. This fails for
        // root too.
        {"a copy's name too long", std::string(228, 's') + ".reg", false},
        {"a read-only folder", "registry.reg", true},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.what);
        if (place.readOnlyFolder && ::geteuid() == 0) {
            continue; // root writes into a folder whatever its mode says
        }
        TempDir dir;
        const std::filesystem::path folder = dir / "zarvo-desktop";
        const std::filesystem::path file = folder / place.fileName;
        RegFileRegistry store(file);
        ProgramServices with{store, *rig.system, guard, rig.desktop, *rig.files, *reader, rig.ui, host, rig.clock};
        ASSERT_NE(Open(with), nullptr); // the first start writes the defaults
        dialog.reset();
        {
            RegistryKey key(store);
            ASSERT_EQ(key.Open(hkey::CurrentUser, keys::Settings, access::Read | access::Write), regerr::Success);
            ASSERT_EQ(key.SetString(keys::Minutes, u"11"), regerr::Success);
        }
        const std::string stored = ReadWholeFile(file);
        const auto before = NamesIn(folder);
        rig.ui.ClearRecords();
        const std::size_t quits = host.quitCodes().size();

        if (place.readOnlyFolder) {
            ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
        }
        const std::string said = FailingStart(with);
        ::chmod(folder.c_str(), 0700);

        EXPECT_EQ(said, NotKeptLine);
        EXPECT_EQ(rig.ui.BoxTexts(), std::vector<WString>{texts::SettingsWriteFailed});
        EXPECT_EQ(ReadWholeFile(file), stored);
        EXPECT_EQ(NamesIn(folder), before);
        EXPECT_EQ(
            std::vector<int>(host.quitCodes().begin() + static_cast<std::ptrdiff_t>(quits), host.quitCodes().end()),
            (std::vector<int>{2, 0}));
        dialog.reset(); // before the registry it holds
    }
}

} // namespace
} // namespace zarvo::test

#include "host/SettingsFixture.h"
#include "platform/linux/RegFileFormat.h"
#include "platform/linux/RegFileRegistry.h"
#include "settings/RegData.h"
#include "unit/linux/RegFileTempDir.h"

#include <map>

namespace zarvo::test {
namespace {

using Values = std::map<std::pair<WString, WString>, std::pair<std::uint32_t, std::vector<std::uint8_t>>>;

// Every value under the program's key, by key and name.
Values ProgramValues(Registry& registry) {
    Values values;
    for (const WStringView path : {WStringView(keys::Settings), WStringView(keys::Dirs)}) {
        RegKey key = 0;
        if (registry.Open(hkey::CurrentUser, path, access::Read, &key) != regerr::Success) {
            continue;
        }
        RegValue value;
        for (std::uint32_t i = 0; registry.EnumValue(key, i, &value) == regerr::Success; ++i) {
            values[{WString(path), value.name}] = {value.type, value.data};
        }
        registry.Close(key);
    }
    return values;
}

class RegFileCutShortTest : public SettingsFixture {};

// A settings file cut after any of its bytes is never taken half: the file
// as the program left it is kept aside whenever it lost anything; a file
// from elsewhere (no record of what the program wrote) is kept aside, or read
// as the whole lines before the cut, never with a value cut short.
TEST_F(RegFileCutShortTest, RegFileCutAfterAnyByteIsKeptAsideOrReadWhole) {
    AppSettings settings;
    ASSERT_EQ(store.LoadOrCreateSettings(settings), 0u);
    for (const WString folder : {u"/home/me/Pictures", u"/srv/\u00e9t\u00e9 \"2024\""}) {
        ui.QueueFolder(folder);
        list.AddDirectory();
    }
    registry.SetDword(keys::Settings, keys::Hours, 0x1F);
    const std::filesystem::path settingsFile = registry.RegFilePath();
    const std::string whole = ReadWholeFile(settingsFile);
    const Values full = ProgramValues(registry.registry());
    ASSERT_EQ(full.size(), 13u);

    const struct {
        const char* what;
        bool record;
    } cases[] = {{"as the program left it", true}, {"from elsewhere", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.record) {
            std::filesystem::remove(settingsFile.string() + ".lock");
        }
        std::size_t keptAside = 0;
        for (std::size_t size = 0; size < whole.size(); ++size) {
            const std::string cut = whole.substr(0, size);
            WriteWholeFile(settingsFile, cut);
            RegFileRegistry reader(settingsFile);
            const Values read = ProgramValues(reader);
            if (const auto kept = reader.TakeKeptAsideFile()) {
                EXPECT_EQ(ReadWholeFile(*kept), cut);
                std::filesystem::remove(*kept);
                ++keptAside;
                continue;
            }
            ASSERT_FALSE(c.record) << "cut after " << size << " bytes, read as a whole file";
            ASSERT_TRUE(cut.empty() || cut.back() == '\n') << "cut after " << size << " bytes";
            for (const auto& [name, value] : read) {
                ASSERT_TRUE(full.count(name) == 1 && full.at(name) == value)
                    << "cut after " << size << " bytes: " << ToUtf8(name.second) << " read half";
            }
        }
        if (c.record) {
            EXPECT_EQ(keptAside, whole.size());
        } else {
            EXPECT_EQ(keptAside, whole.size() - static_cast<std::size_t>(std::count(whole.begin(), whole.end(), '\n')));
        }
    }
}

} // namespace
} // namespace zarvo::test

#include "host/SettingsFixture.h"
#include "platform/linux/settings/RegFileFormat.h"
#include "platform/linux/settings/RegFileLock.h"
#include "platform/linux/settings/RegFileRegistry.h"
#include "settings/RegData.h"
#include "unit/linux/ProgramValues.h"
#include "unit/linux/RegFileTempDir.h"

namespace zarvo::test {
namespace {

// The program's own settings file, three folders in its list (one with a name
// that needs escapes), and what a reader of it sees.
class RegFileCutShortTest : public SettingsFixture {
protected:
    void SetUp() override {
        AppSettings settings;
        ASSERT_EQ(store.LoadOrCreateSettings(settings), 0u);
        for (const WString folder : {u"/home/me/Pictures", u"/srv/\u00e9t\u00e9 \"2024\""}) {
            ui.QueueFolder(folder);
            list.AddDirectory();
        }
        registry.SetDword(keys::Settings, keys::Hours, 0x1F);
        whole = ReadWholeFile(settingsFile);
        full = ProgramValues(registry.registry());
        ASSERT_EQ(full.size(), 13u);
        ASSERT_EQ(full.at({keys::Dirs, keys::Count}).second, EncodeDword(3));
    }

    // Reads the settings file as a new process does: the values it sees, and
    // the bytes of the file it kept aside, if any (removed again).
    std::pair<ProgramValueMap, std::optional<std::string>> ReadAfresh() {
        RegFileRegistry reader(settingsFile);
        const ProgramValueMap read = ProgramValues(reader);
        const auto kept = reader.TakeKeptAsideFile();
        if (!kept) {
            return {read, std::nullopt};
        }
        const std::string bytes = ReadWholeFile(*kept);
        std::filesystem::remove(*kept);
        return {read, bytes};
    }

    std::filesystem::path settingsFile = registry.RegFilePath();
    std::filesystem::path lockFile = settingsFile.string() + ".lock";
    std::string whole;
    ProgramValueMap full;
};

// With the program's record of its last write, every strict prefix of that
// write is a file cut short, whether or not what is left reads as a settings
// file, and it is kept aside; the write itself is read.
TEST_F(RegFileCutShortTest, EveryCutOfTheProgramsWriteIsKeptAsideWithItsRecord) {
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const std::string cut = whole.substr(0, size);
        WriteWholeFile(settingsFile, cut);
        const auto [read, kept] = ReadAfresh();
        ASSERT_EQ(kept, cut) << "cut after " << size << " bytes, read as a whole file";
        ASSERT_TRUE(read.empty()) << "cut after " << size << " bytes: a first start reads nothing";
    }
    WriteWholeFile(settingsFile, whole);
    const auto [read, kept] = ReadAfresh();
    EXPECT_FALSE(kept);
    EXPECT_EQ(read, full);
}

// While the program replaces its file, the file holds either the old content
// or the new one: a cut of either is kept aside, either whole is read.
TEST_F(RegFileCutShortTest, CutsOfBothSidesOfAReplacementAreKeptAside) {
    registry.SetDword(keys::Settings, keys::Minutes, 9);
    const std::string next = ReadWholeFile(settingsFile);
    const ProgramValueMap nextValues = ProgramValues(registry.registry());
    {
        // The record as a writer leaves it when it dies during its replacement.
        RegFileLock lock;
        ASSERT_TRUE(lock.Acquire(lockFile));
        lock.RecordReplacing(whole, next);
    }
    const struct {
        const char* what;
        const std::string& content;
        const ProgramValueMap& values;
    } sides[] = {{"before", whole, full}, {"after", next, nextValues}};
    for (const auto& side : sides) {
        SCOPED_TRACE(side.what);
        for (std::size_t size = 0; size < side.content.size(); ++size) {
            WriteWholeFile(settingsFile, side.content.substr(0, size));
            ASSERT_TRUE(ReadAfresh().second) << "cut after " << size << " bytes, read as a whole file";
        }
        WriteWholeFile(settingsFile, side.content);
        const auto [read, kept] = ReadAfresh();
        EXPECT_FALSE(kept);
        EXPECT_EQ(read, side.values);
    }
}

// Without the record (a file brought from another machine or a backup), a
// cut that leaves a whole file cannot be told from a hand edit and is used
// as written; every other cut is kept aside. None is ever read half: each
// value read is whole, and a folder list read has every entry its Count names.
TEST_F(RegFileCutShortTest, WithoutTheRecordACutIsUsedOnlyWhenItLeavesAWholeFile) {
    std::filesystem::remove(lockFile);
    // A cut at a line end is still whole, unless it falls in the folder list
    // between its Count and its last entry.
    const std::size_t countEnd = whole.find('\n', whole.find("\"Count\"=")) + 1;
    const std::size_t lastEntryEnd = whole.find('\n', whole.find("\"2\"=")) + 1;
    ASSERT_LT(countEnd, lastEntryEnd);
    std::size_t used = 0;
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const std::string cut = whole.substr(0, size);
        const bool atLineEnd = cut.empty() || cut.back() == '\n';
        const bool wholeFile = atLineEnd && !(size >= countEnd && size < lastEntryEnd);
        WriteWholeFile(settingsFile, cut);
        const auto [read, kept] = ReadAfresh();
        if (!wholeFile) {
            ASSERT_EQ(kept, cut) << "cut after " << size << " bytes, read as a whole file";
            continue;
        }
        ASSERT_FALSE(kept) << "cut after " << size << " bytes leaves a whole file, yet it was kept aside";
        ++used;
        for (const auto& [name, value] : read) {
            ASSERT_TRUE(full.count(name) == 1 && full.at(name) == value)
                << "cut after " << size << " bytes: " << ToUtf8(name.second) << " read half";
        }
        if (const auto count = read.find({keys::Dirs, keys::Count}); count != read.end()) {
            for (std::uint32_t i = 0; i < DecodeDword(count->second.second).value_or(0); ++i) {
                ASSERT_EQ(read.count({keys::Dirs, ToDecimal(i)}), 1u) << "cut after " << size << " bytes";
            }
        }
    }
    EXPECT_EQ(used, static_cast<std::size_t>(std::count(whole.begin(), whole.end(), '\n')) - 3);
}

} // namespace
} // namespace zarvo::test

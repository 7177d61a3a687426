/*
 * Writes settings files beside the program's own and reads them back through RegFileRegistry. A
 * file that parses whole must be used exactly as written and accept further updates. A file that
 * is not whole must be moved aside byte for byte, with nothing read from it. SetUp produces the
 * program's own file in two stages, keeping the earlier one as a backup, and saves the lock file's
 * record of the last write. ForEachSituation then runs each check once with that record restored
 * and once with no record at all.
 */
#include "host/SettingsFixture.h"
#include "platform/linux/settings/RegFileFormat.h"
#include "platform/linux/settings/RegFileRegistry.h"
#include "settings/RegData.h"
#include "unit/linux/ProgramValues.h"
#include "unit/linux/RegFileTempDir.h"

namespace zarvo::test {
namespace {

// The text with one piece replaced; the piece must be there.
std::string Edited(std::string text, const std::string& from, const std::string& to) {
    // Replaces only the first occurrence. A missing piece fails the test and returns the text
    // unchanged, which ASSERT_NE(c.content, own) also catches for a single edit of own.
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Turns every LF into CR LF, as editors on Windows leave line ends.
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += c == '\n' ? "\r\n" : std::string(1, c);
    }
    return out;
}

std::vector<std::uint8_t> Dword(std::uint32_t value) {
    return EncodeDword(value);
}

// Settings files set beside the program's own: hand edits, backups and
// files from elsewhere, each read as it is after the program has written
// its own, with and without the program's record of that write.
class RegFileHandEditTest : public SettingsFixture {
protected:
    // Two folders give the older file. A third folder, /media/photos as entry 3, plus Minutes 5
    // give own, whose Count must be 4. own therefore differs from older in both the folder list
    // and a setting.
    void SetUp() override {
        AppSettings settings;
        ASSERT_EQ(store.LoadOrCreateSettings(settings), 0u);
        for (const WString folder : {u"/home/me/Pictures", u"/srv/\u00e9t\u00e9 \"2024\""}) {
            ui.QueueFolder(folder);
            list.AddDirectory();
        }
        older = ReadWholeFile(settingsFile);
        olderValues = ProgramValues(registry.registry());
        ui.QueueFolder(u"/media/photos");
        list.AddDirectory();
        registry.SetDword(keys::Settings, keys::Minutes, 5);
        own = ReadWholeFile(settingsFile);
        ownValues = ProgramValues(registry.registry());
        // The lock file holds the program's record of this last write. ForEachSituation restores
        // these exact bytes for its first pass.
        record = ReadWholeFile(lockFile);
        ASSERT_EQ(ownValues.at({keys::Dirs, keys::Count}).second, Dword(4));
    }

    // Builds the expected map for a single edit: ownValues with one value set (added or replaced),
    // or with one removed in Without.
    ProgramValueMap With(WStringView path, WStringView name, std::uint32_t type, std::vector<std::uint8_t> data) const {
        ProgramValueMap values = ownValues;
        values[{WString(path), WString(name)}] = {type, std::move(data)};
        return values;
    }
    ProgramValueMap Without(WStringView path, WStringView name) const {
        ProgramValueMap values = ownValues;
        values.erase({WString(path), WString(name)});
        return values;
    }

    // Each file in two situations: the program's record of its last write
    // beside it as the program left it, and no record at all.
    template <typename Check> void ForEachSituation(const std::string& content, Check check) {
        // With the record first, then without it. The lock file is rewritten or deleted before the
        // settings file is written, so each check starts from a known pair.
        for (const bool withRecord : {true, false}) {
            SCOPED_TRACE(withRecord ? "with the record of the program's write" : "without any record");
            if (withRecord) {
                WriteWholeFile(lockFile, record);
            } else {
                std::filesystem::remove(lockFile);
            }
            WriteWholeFile(settingsFile, content);
            check();
        }
    }

    // registry belongs to the base fixture, so it already exists when these initialisers run;
    // lockFile is the settings path with .lock appended.
    std::filesystem::path settingsFile = registry.RegFilePath();
    std::filesystem::path lockFile = settingsFile.string() + ".lock";
    std::string older;
    ProgramValueMap olderValues;
    std::string own;
    ProgramValueMap ownValues;
    std::string record;
};

// A file that reads whole is the user's: it is used as it stands, whatever
// its length and form, and a change of a setting keeps all of it, written
// back in UTF-8.
TEST_F(RegFileHandEditTest, EveryWholeFileIsUsedAsItStands) {
    // A minimal file holding only Minutes and a one-entry folder list. It reads whole because
    // Count 1 matches its single entry 0.
    const std::string scratch = "Windows Registry Editor Version 5.00\n"
                                "\n"
                                "[HKEY_CURRENT_USER\\Software\\Zarvo Desktop]\n"
                                "\"Minutes\"=dword:00000007\n"
                                "\n"
                                "[HKEY_CURRENT_USER\\Software\\Zarvo Desktop\\Dirs]\n"
                                "\"Count\"=dword:00000001\n"
                                "\"0\"=\"/home/me/Wallpapers\"\n";
    const ProgramValueMap scratchValues = {
        {{keys::Settings, keys::Minutes}, {regtype::Dword, Dword(7)}},
        {{keys::Dirs, keys::Count}, {regtype::Dword, Dword(1)}},
        {{keys::Dirs, u"0"}, {regtype::Sz, EncodeString(u"/home/me/Wallpapers")}},
    };
    // Each case pairs a file's content with the exact map a reader must produce from it.
    const struct {
        const char* what;
        std::string content;
        ProgramValueMap values;
    } cases[] = {
        {"a value changed", Edited(own, "\"Minutes\"=dword:00000005", "\"Minutes\"=dword:00000007"),
         With(keys::Settings, keys::Minutes, regtype::Dword, Dword(7))},
        {"a folder's path shortened", Edited(own, "\"3\"=\"/media/photos\"", "\"3\"=\"/m\""),
         With(keys::Dirs, u"3", regtype::Sz, EncodeString(u"/m"))},
        {"a value removed", Edited(own, "\"Sort\"=dword:00000000\n", ""), Without(keys::Settings, keys::Sort)},
        {"the last folder removed with Count updated",
         Edited(Edited(own, "\"3\"=\"/media/photos\"\n", ""), "\"Count\"=dword:00000004", "\"Count\"=dword:00000003"),
         [&] {
             // Dropping entry 3 and setting Count to 3 keeps the list whole, since entries 0 to 2
             // match Count.
             ProgramValueMap values = Without(keys::Dirs, u"3");
             values[{keys::Dirs, keys::Count}].second = Dword(3);
             return values;
         }()},
        {"an older backup the program wrote", older, olderValues},
        {"a file written from scratch", scratch, scratchValues},
        {"CR LF line ends", WithCrLf(own), ownValues},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + own, ownValues},
        {"UTF-16LE with a byte-order mark, as regedit writes", Utf16LeFile(FromUtf8(WithCrLf(own))), ownValues},
        {"a Count that is no DWORD (the start-up's matter)", Edited(own, "\"Count\"=dword:00000004", "\"Count\"=\"4\""),
         With(keys::Dirs, keys::Count, regtype::Sz, EncodeString(u"4"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Guards that each edit really changed the file, so no case merely re-reads own.
        ASSERT_NE(c.content, own);
        ForEachSituation(c.content, [&] {
            RegFileRegistry reader(settingsFile);
            EXPECT_EQ(ProgramValues(reader), c.values);
            // Nothing is kept aside for a whole file, whether or not the record matches it.
            EXPECT_FALSE(reader.TakeKeptAsideFile());
            EXPECT_EQ(ReadWholeFile(settingsFile), c.content) << "reading changes nothing";

            // Writing Hours through the same reader must keep every value it read and add Hours 2,
            // whatever form the file came in.
            RegKey settingsKey = 0;
            ASSERT_EQ(reader.Create(hkey::CurrentUser, keys::Settings, access::Read | access::Write, &settingsKey),
                      regerr::Success);
            ASSERT_EQ(reader.SetValue(settingsKey, keys::Hours, regtype::Dword, Dword(2)), regerr::Success);
            const std::string written = ReadWholeFile(settingsFile);
            // rfind at position 0 checks that the file now starts with the header. A UTF-16LE or
            // BOM input is therefore rewritten as plain UTF-8.
            EXPECT_EQ(written.rfind(RegFileFormat::kHeader, 0), 0u) << "written back in UTF-8 without a mark";
            // A fresh reader must see the edit plus Hours and keep nothing aside, showing the
            // write left a whole file.
            RegFileRegistry again(settingsFile);
            ProgramValueMap changed = c.values;
            changed[{keys::Settings, keys::Hours}] = {regtype::Dword, Dword(2)};
            EXPECT_EQ(ProgramValues(again), changed);
            EXPECT_FALSE(again.TakeKeptAsideFile());
        });
    }
}

// A file that is not whole is kept aside byte for byte and the start is a
// first start; nothing of it is read.
TEST_F(RegFileHandEditTest, EveryFileThatIsNotWholeIsKeptAside) {
    // The cases break the folder list's rule that Count equals entries numbered 0 to Count-1, or
    // break the syntax, or cut the file inside a line or a character.
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"Count above its entries", Edited(own, "\"Count\"=dword:00000004", "\"Count\"=dword:00000005")},
        {"Count below its entries", Edited(own, "\"Count\"=dword:00000004", "\"Count\"=dword:00000003")},
        {"a folder removed, Count not updated", Edited(own, "\"1\"=\"/home/me/Pictures\"\n", "")},
        {"entries that do not start at 0", Edited(own, "\"0\"=", "\"4\"=")},
        {"an entry numbered 01", Edited(own, "\"1\"=", "\"01\"=")},
        {"a garbled line", Edited(own, "\"Sort\"=", "Sort=")},
        {"a byte list continued with no next line", own + "\"Extra\"=hex:01,02,\\\n"},
        {"a byte list that ends in a comma", own + "\"Extra\"=hex:01,02,\n"},
        {"a last line without its line break", own.substr(0, own.size() - 1)},
        {"UTF-16LE cut inside a character",
         [&] {
             // Dropping one byte leaves an odd length, so the last UTF-16 unit is half there.
             const std::string text = Utf16LeFile(FromUtf8(own));
             return text.substr(0, text.size() - 1);
         }()},
        {"UTF-16LE cut between CR and LF",
         [&] {
             // Dropping two bytes removes the final LF unit, leaving the last line ending in a
             // lone CR.
             const std::string text = Utf16LeFile(FromUtf8(WithCrLf(own)));
             return text.substr(0, text.size() - 2);
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ForEachSituation(c.content, [&] {
            RegFileRegistry reader(settingsFile);
            // A file kept aside contributes no values, so the start behaves as a first start.
            EXPECT_TRUE(ProgramValues(reader).empty()) << "read half";
            const auto kept = reader.TakeKeptAsideFile();
            ASSERT_TRUE(kept);
            EXPECT_EQ(ReadWholeFile(*kept), c.content);
            // The file is moved, not copied: nothing is left at the settings path.
            EXPECT_FALSE(std::filesystem::exists(settingsFile));
            // Removed so the next situation or case starts without a stray kept-aside file.
            std::filesystem::remove(*kept);
        });
    }
}

} // namespace
} // namespace zarvo::test

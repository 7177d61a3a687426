/*
 * Runs the settings store against the fixture's registry and window. Each test calls
 * LoadOrCreateSettings, whose result is the number of values it failed to read, and then checks
 * the registry keys, the directory list box and the AppSettings fields. A first call writes the
 * defaults, so later tests change or remove stored values before loading again. The last tests
 * check how the login entry in the Run key is recognised.
 */
#include "host/SettingsFixture.h"
#include "settings/RegData.h"
#include "settings/RunAtLogin.h"

namespace zarvo::test {
namespace {

using SettingsStoreTest = SettingsFixture;

TEST_F(SettingsStoreTest, FirstStartWritesTheDefaults) {
    AppSettings settings;
    EXPECT_EQ(store.LoadOrCreateSettings(settings), 0u);

    // The unnamed value of both the Settings and the Dirs key holds the text "(Default)".
    EXPECT_EQ(registry.String(keys::Settings, u""), u"(Default)");
    const std::pair<const char16_t*, std::uint32_t> expected[] = {
        {u"SubDir", 1}, {u"Loading", 0},         {u"Sort", 0}, {u"Position", 0}, {u"Minutes", 3},
        {u"Hours", 0},  {u"Version", 0x00012300}};
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(registry.Dword(keys::Settings, name), value) << ToUtf8(name);
    }
    EXPECT_EQ(registry.String(keys::Dirs, u""), u"(Default)");
    // Dirs holds a Count and the directories, the first named "0"; the default directory is also
    // put into the list box.
    EXPECT_EQ(registry.Dword(keys::Dirs, u"Count"), 1u);
    EXPECT_EQ(registry.String(keys::Dirs, u"0"), system->DefaultBackgroundDirectory());
    EXPECT_EQ(Entries(), std::vector<WString>{system->DefaultBackgroundDirectory()});
    EXPECT_EQ(settings.Hours, 0u);
    EXPECT_EQ(settings.Minutes, 3u);
    EXPECT_EQ(settings.RunOnLogin, 0u);
}

TEST_F(SettingsStoreTest, LaterStartReadsValuesAsStored) {
    AppSettings first;
    ASSERT_EQ(store.LoadOrCreateSettings(first), 0u);
    registry.SetDword(keys::Settings, u"Sort", 2);
    registry.SetDword(keys::Settings, u"Position", 7);
    registry.SetDword(keys::Settings, u"hours", 120); // names are matched without regard to case
    // A missing Version value is not counted as a failure here, unlike the missing Loading value
    // in the test below.
    registry.DeleteValue(keys::Settings, u"Version");
    // Clearing the list box before the second load keeps the first load's entry from being counted
    // with the new one, so exactly one entry is expected.
    window.ListReset(idc::DirectoryListBox);

    AppSettings settings;
    EXPECT_EQ(store.LoadOrCreateSettings(settings), 0u);
    EXPECT_EQ(settings.Sort, 2u);
    EXPECT_EQ(settings.Position, 7u);
    EXPECT_EQ(settings.Hours, 120u);
    EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(SettingsStoreTest, MissingDirsKeyGetsTheDefaultDirectoryAgain) {
    AppSettings first;
    ASSERT_EQ(store.LoadOrCreateSettings(first), 0u);
    registry.SetDword(keys::Dirs, u"Count", 0);
    RegKey settingsKey = 0;
    ASSERT_EQ(registry.registry().Open(hkey::CurrentUser, keys::Settings, access::Read | access::Write, &settingsKey),
              0);
    // Removing the Dirs subkey itself, not just its values, makes the load rebuild it with the
    // default directory, while the other settings, such as Minutes 17, are still read.
    ASSERT_EQ(registry.registry().DeleteKey(settingsKey, u"Dirs"), 0);
    registry.registry().Close(settingsKey);
    registry.SetDword(keys::Settings, u"Minutes", 17);
    window.ListReset(idc::DirectoryListBox);

    AppSettings settings;
    EXPECT_EQ(store.LoadOrCreateSettings(settings), 0u);
    EXPECT_EQ(settings.Minutes, 17u);
    EXPECT_EQ(Entries(), std::vector<WString>{system->DefaultBackgroundDirectory()});
    EXPECT_EQ(registry.Dword(keys::Dirs, u"Count"), 1u);
}

TEST_F(SettingsStoreTest, EachUnreadableValueCountsAsAFailure) {
    AppSettings first;
    ASSERT_EQ(store.LoadOrCreateSettings(first), 0u);
    registry.SetString(keys::Settings, u"Minutes", u"3");          // a string, not a DWORD
    registry.SetRaw(keys::Settings, u"Sort", regtype::Dword, {1}); // a DWORD of one byte
    registry.DeleteValue(keys::Settings, u"Loading");

    AppSettings settings;
    // Three failures: the string in place of a DWORD, the one-byte DWORD and the missing Loading
    // value, each counted once.
    EXPECT_EQ(store.LoadOrCreateSettings(settings), 3u);
}

TEST_F(SettingsStoreTest, RunOnLoginIsReadFromTheRunValue) {
    // A match needs the program path in double quotes, one blank, and then exactly the start
    // switch in either form and case; anything else, a trailing blank included, reads as not
    // registered.
    const WString quoted = u"\"" + programPath + u"\" ";
    const std::pair<WString, bool> cases[] = {
        {quoted + u"/s", true},
        {quoted + u"-S", true},
        {quoted + u"-s", true},
        {u"\"" + WString(u"/elsewhere/zarvo") + u"\" /s", false},
        {programPath + u" /s", false}, // without the quotes
        {quoted + u"/s /x", false},    // a second argument
        {quoted, false},               // no switch
        {quoted + u"/s ", false},      // trailing blank
    };
    for (const auto& [value, expected] : cases) {
        registry.SetString(keys::Run, u"Zarvo Desktop", value);
        AppSettings settings;
        store.LoadOrCreateSettings(settings);
        EXPECT_EQ(settings.RunOnLogin, expected ? 1u : 0u) << ToUtf8(value);
        // Cleared after every case so each load starts with an empty directory list.
        window.ListReset(idc::DirectoryListBox);
    }
}

TEST_F(SettingsStoreTest, RunValueOfOtherCaseStillNamesTheProgram) {
    WString upper = programPath;
    for (auto& c : upper) {
        // Every character is passed through FoldCase, and NamesProgram still accepts the result as
        // naming the program.
        c = FoldCase(c);
    }
    EXPECT_TRUE(RunAtLogin::NamesProgram(u"\"" + upper + u"\" /S", programPath));
}

TEST_F(SettingsStoreTest, UnreadableRunValueCountsAsNotRegistered) {
    // A DWORD in place of a string, and a quoted 300-character path that is not the program, both
    // read as not registered.
    registry.SetRaw(keys::Run, u"Zarvo Desktop", regtype::Dword, EncodeDword(1));
    EXPECT_FALSE(store.ReadRunOnLogin());
    registry.SetString(keys::Run, u"Zarvo Desktop", u"\"" + WString(300, u'x') + u"\" /s");
    EXPECT_FALSE(store.ReadRunOnLogin());
}

} // namespace
} // namespace zarvo::test

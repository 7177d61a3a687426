/*
 * Tests the settings store that keeps a registry-like tree of keys and values in one text file,
 * with Windows-style error codes. Each test drives one or more RegFileRegistry objects on the same
 * file, standing in for separate processes, and checks the result by reopening the file in a fresh
 * instance or by reading the file and its lock directly. The fixture gives each test a temporary
 * folder and one registry instance; tests that need more open their own on the same path. Other
 * tests cover symbolic links, unwritable folders, the autostart entry mirrored from the Run value,
 * and the default paths taken from the environment.
 */
#include "platform/linux/settings/RegFileRegistry.h"
#include "host/TempDir.h"
#include "host/linux/ScopedEnv.h"
#include "platform/PlatformFactory.h"
#include "platform/linux/settings/RegFileFormat.h"
#include "platform/linux/settings/RegFileLock.h"
#include "settings/RegData.h"
#include "unit/linux/RegFileTempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zarvo {
namespace {

using regfiletest::ReadWholeFile;
using regfiletest::RegFileTempDir;
using regfiletest::WriteWholeFile;
using test::ScopedEnv;

// Full rights for helper keys; tests that check refusals open with only one of the two bits.
constexpr std::uint32_t kReadWrite = access::Read | access::Write;
// The Run key under HKEY_CURRENT_USER; several tests rely on it existing in a fresh settings file
// without any write.
constexpr WStringView kRunPath = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class RegFileRegistryTest : public ::testing::Test {
protected:
    // Declared before the paths and the registry so the folder exists while their initialisers use
    // it; members are built in declaration order.
    RegFileTempDir temp;
    // The settings file sits two folders down, so the tests also see those folders being made on
    // the first write.
    std::filesystem::path settingsFile = temp.path() / "config" / "zarvo-desktop" / "registry.reg";
    std::filesystem::path autostart = temp.path() / "config" / "autostart";
    // Built with an explicit autostart folder; instances made later with only the settings path
    // are used where the autostart entry does not matter.
    RegFileRegistry registry{settingsFile, autostart};

    // Uses EXPECT rather than ASSERT so a failure is recorded and the test goes on with a handle
    // of 0, which later calls reject.
    RegKey CreateKey(Registry& where, WStringView path, std::uint32_t rights = kReadWrite) {
        RegKey key = 0;
        EXPECT_EQ(where.Create(hkey::CurrentUser, path, rights, &key), regerr::Success);
        return key;
    }
    // Same as CreateKey but fails with FileNotFound on a missing key instead of making it.
    RegKey OpenKey(Registry& where, WStringView path, std::uint32_t rights = kReadWrite) {
        RegKey key = 0;
        EXPECT_EQ(where.Open(hkey::CurrentUser, path, rights, &key), regerr::Success);
        return key;
    }
    // Any error, not only a missing value, gives nullopt, so callers that use value_or compare
    // against empty data when the query fails.
    static std::optional<RegValue> Query(Registry& where, RegKey key, WStringView name) {
        // The name is filled in here because QueryValue returns only type and data.
        RegValue value{WString(name), 0, {}};
        if (where.QueryValue(key, name, &value.type, &value.data) != regerr::Success) {
            return std::nullopt;
        }
        return value;
    }
};

// A fresh store answers for the Run path and for Software, but not for the program's own key,
// which only exists once created.
TEST_F(RegFileRegistryTest, NewSettingsFileHasTheKeysWindowsGivesANewUser) {
    RegKey run = 0;
    EXPECT_EQ(registry.Open(hkey::CurrentUser, kRunPath, access::Read, &run), regerr::Success);
    RegKey software = 0;
    EXPECT_EQ(registry.Open(hkey::CurrentUser, u"Software", access::Read, &software), regerr::Success);
    RegKey settings = 0;
    EXPECT_EQ(registry.Open(hkey::CurrentUser, u"Software\\Zarvo Desktop", access::Read, &settings),
              regerr::FileNotFound);
    // Opening keys must not bring the file into being; only a write creates it.
    EXPECT_FALSE(std::filesystem::exists(settingsFile)) << "reading writes nothing";
}

// Covers the default value with an empty name, quotes, backslashes and odd characters in a string,
// string data of odd length, binary data and a DWORD of the wrong size; each must come back byte
// for byte.
TEST_F(RegFileRegistryTest, ValuesReachTheDiskPrivatelyAndComeBackExactly) {
    const RegKey key = CreateKey(registry, u"Software\\Zarvo Desktop");
    const std::vector<RegValue> values = {
        {u"", regtype::Sz, EncodeString(u"(Default)")},
        {u"Minutes", regtype::Dword, EncodeDword(3)},
        {u"Path", regtype::Sz, EncodeString(u"/home/me/\"odd\" \\ name\xDCFF")},
        {u"Broken", regtype::Sz, {0x41, 0x00, 0x42}},
        {u"Bytes", regtype::Binary, {0, 1, 2, 255}},
        {u"Short", regtype::Dword, {7}},
    };
    for (const RegValue& value : values) {
        EXPECT_EQ(registry.SetValue(key, value.name, value.type, value.data), regerr::Success);
    }

    // The file must be readable only by its owner (0600) and its folder usable only by the owner
    // (0700).
    struct stat info {};
    ASSERT_EQ(::stat(settingsFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(settingsFile.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_TRUE(RegFileFormat::Parse(ReadWholeFile(settingsFile)));

    // A second instance reads the file afresh, so this checks the disk content and not memory.
    RegFileRegistry reopened(settingsFile);
    const RegKey again = OpenKey(reopened, u"Software\\Zarvo Desktop", access::Read);
    // Enumeration order is checked too: values come back in the order they were first set.
    for (std::uint32_t i = 0; i < values.size(); ++i) {
        RegValue got;
        ASSERT_EQ(reopened.EnumValue(again, i, &got), regerr::Success);
        EXPECT_EQ(got.name, values[i].name);
        EXPECT_EQ(got.type, values[i].type);
        EXPECT_EQ(got.data, values[i].data);
    }
    RegValue past;
    // Index equal to the count is one past the last value and must end the enumeration.
    EXPECT_EQ(reopened.EnumValue(again, static_cast<std::uint32_t>(values.size()), &past), regerr::NoMoreItems);
}

// Lookups ignore case, also for accented letters, while the stored name keeps the case it was
// first written with.
TEST_F(RegFileRegistryTest, NamesMatchWithoutCaseAndKeepTheirCase) {
    const RegKey key = CreateKey(registry, u"Software\\Zarvo Desktop");
    ASSERT_EQ(registry.SetValue(key, u"SubDir", regtype::Dword, EncodeDword(1)), regerr::Success);
    // Same value as SubDir: the name stays SubDir but the data becomes 0, as the checks below
    // show.
    ASSERT_EQ(registry.SetValue(key, u"SUBDIR", regtype::Dword, EncodeDword(0)), regerr::Success);
    ASSERT_EQ(registry.SetValue(key, u"\u00e9t\u00e9", regtype::Dword, EncodeDword(5)), regerr::Success);

    RegKey other = 0;
    // Opens the existing key through different case and adds Dirs below it; no second Zarvo
    // Desktop key appears.
    ASSERT_EQ(registry.Create(hkey::CurrentUser, u"SOFTWARE\\zarvo desktop\\Dirs", kReadWrite, &other),
              regerr::Success);
    RegFileRegistry reopened(settingsFile);
    const RegKey again = OpenKey(reopened, u"software\\ZARVO DESKTOP", access::Read);
    RegValue first;
    ASSERT_EQ(reopened.EnumValue(again, 0, &first), regerr::Success);
    EXPECT_EQ(first.name, u"SubDir");
    EXPECT_EQ(first.data, EncodeDword(0));
    // The upper-case accented name finds the value stored under lower case.
    EXPECT_EQ(Query(reopened, again, u"\u00c9T\u00c9").value_or(RegValue{}).data, EncodeDword(5));
    WString name;
    ASSERT_EQ(reopened.EnumKey(again, 0, &name), regerr::Success);
    EXPECT_EQ(name, u"Dirs");
    const RegKey software = OpenKey(reopened, u"software", access::Read);
    // Software holds the default Microsoft key at index 0 and the created key at 1, so index 2 is
    // past the end.
    ASSERT_EQ(reopened.EnumKey(software, 1, &name), regerr::Success);
    EXPECT_EQ(name, u"Zarvo Desktop");
    EXPECT_EQ(reopened.EnumKey(software, 2, &name), regerr::NoMoreItems);
}

// Each case calls one method on a bad handle, missing name or wrong rights and expects the code
// the Windows registry gives for it.
TEST_F(RegFileRegistryTest, ErrorCodesAreThoseOfWindows) {
    const RegKey settings = CreateKey(registry, u"Software\\Zarvo Desktop");
    CreateKey(registry, u"Software\\Zarvo Desktop\\Dirs");
    ASSERT_EQ(registry.SetValue(settings, u"Count", regtype::Dword, EncodeDword(1)), regerr::Success);
    // The same key opened three times with different rights; the closed one stays a number the
    // registry no longer knows.
    const RegKey readOnly = OpenKey(registry, u"Software\\Zarvo Desktop", access::Read);
    const RegKey writeOnly = OpenKey(registry, u"Software\\Zarvo Desktop", access::Write);
    const RegKey closed = OpenKey(registry, u"Software\\Zarvo Desktop");
    ASSERT_EQ(registry.Close(closed), regerr::Success);
    // A handle value that was never issued.
    const RegKey bogus = 0x7777;
    RegKey out = 0;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    WString name;
    RegValue value;
    RegKeyInfo info;

    // Each case is labelled so a failing one names itself in the test output.
    const struct {
        const char* what;
        std::function<long()> call;
        long expected;
    } cases[] = {
        {"open a missing key", [&] { return registry.Open(hkey::CurrentUser, u"Software\\Nope", access::Read, &out); },
         regerr::FileNotFound},
        {"open below a missing key",
         [&] { return registry.Open(hkey::CurrentUser, u"Nope\\Deeper", access::Read, &out); }, regerr::FileNotFound},
        {"open an empty key name", [&] { return registry.Open(hkey::CurrentUser, u"a\\\\b", access::Read, &out); },
         regerr::InvalidParameter},
        {"create a key with a line break", [&] { return registry.Create(settings, u"a\nb", kReadWrite, &out); },
         regerr::InvalidParameter},
        {"open from an unknown handle", [&] { return registry.Open(bogus, u"x", access::Read, &out); },
         regerr::InvalidHandle},
        {"open from a closed handle", [&] { return registry.Open(closed, u"Dirs", access::Read, &out); },
         regerr::InvalidHandle},
        {"close twice", [&] { return registry.Close(closed); }, regerr::InvalidHandle},
        {"close a root", [&] { return registry.Close(hkey::CurrentUser); }, regerr::Success},
        {"query a missing value", [&] { return registry.QueryValue(settings, u"Nope", &type, &data); },
         regerr::FileNotFound},
        {"query through an unknown handle", [&] { return registry.QueryValue(bogus, u"Count", &type, &data); },
         regerr::InvalidHandle},
        {"query without query rights", [&] { return registry.QueryValue(writeOnly, u"Count", &type, &data); },
         regerr::AccessDenied},
        {"set through a read-only key",
         [&] { return registry.SetValue(readOnly, u"Count", regtype::Dword, EncodeDword(2)); }, regerr::AccessDenied},
        {"delete a value through a read-only key", [&] { return registry.DeleteValue(readOnly, u"Count"); },
         regerr::AccessDenied},
        {"create a sub-key through a read-only key",
         [&] { return registry.Create(readOnly, u"New", kReadWrite, &out); }, regerr::AccessDenied},
        {"open an existing sub-key through create on a read-only key",
         [&] { return registry.Create(readOnly, u"Dirs", access::Read, &out); }, regerr::Success},
        {"delete a missing value", [&] { return registry.DeleteValue(settings, u"Nope"); }, regerr::FileNotFound},
        {"delete a missing key", [&] { return registry.DeleteKey(settings, u"Nope"); }, regerr::FileNotFound},
        {"delete a key that has sub-keys", [&] { return registry.DeleteKey(hkey::CurrentUser, u"Software"); },
         regerr::AccessDenied},
        {"delete with an empty name", [&] { return registry.DeleteKey(settings, u""); }, regerr::InvalidParameter},
        {"enumerate keys past the end", [&] { return registry.EnumKey(settings, 1, &name); }, regerr::NoMoreItems},
        {"enumerate values past the end", [&] { return registry.EnumValue(settings, 1, &value); }, regerr::NoMoreItems},
        {"enumerate keys without listing rights", [&] { return registry.EnumKey(writeOnly, 0, &name); },
         regerr::AccessDenied},
        {"query info through an unknown handle", [&] { return registry.QueryInfo(bogus, &info); },
         regerr::InvalidHandle},
        {"set a value named with a control character",
         [&] { return registry.SetValue(settings, u"a\x01", regtype::Dword, EncodeDword(1)); },
         regerr::InvalidParameter},
    };
    // Cases run in order on shared state; none of them may change what later ones see, which the
    // checks after the loop confirm.
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), c.expected) << c.what;
    }
    // None of the refused writes changed anything.
    EXPECT_EQ(Query(registry, settings, u"Count").value_or(RegValue{}).data, EncodeDword(1));
    RegKey created = 0;
    EXPECT_EQ(registry.Open(settings, u"New", access::Read, &created), regerr::FileNotFound);
}

// A key with sub-keys cannot be deleted; deleting by a two-part path of other case removes the
// leaf, after which the parent goes.
TEST_F(RegFileRegistryTest, KeyWithSubKeysIsNotDeletedUntilItsSubKeysAre) {
    const RegKey software = OpenKey(registry, u"Software");
    CreateKey(registry, u"Software\\Zarvo Desktop\\Dirs");
    EXPECT_EQ(registry.DeleteKey(software, u"Zarvo Desktop"), regerr::AccessDenied);
    EXPECT_EQ(registry.DeleteKey(software, u"ZARVO DESKTOP\\dirs"), regerr::Success);
    EXPECT_EQ(registry.DeleteKey(software, u"Zarvo Desktop"), regerr::Success);
    RegFileRegistry reopened(settingsFile);
    RegKey gone = 0;
    // Checked through a new instance so the deletion is known to have reached the file.
    EXPECT_EQ(reopened.Open(hkey::CurrentUser, u"Software\\Zarvo Desktop", access::Read, &gone), regerr::FileNotFound);
}

// A handle to a deleted key answers KeyDeleted to every call except Close, and is not reattached
// to a later key of the same path.
TEST_F(RegFileRegistryTest, HandlesOfADeletedKeyAnswerKeyDeleted) {
    const RegKey key = CreateKey(registry, u"Software\\Zarvo Desktop\\Dirs");
    ASSERT_EQ(registry.SetValue(key, u"Count", regtype::Dword, EncodeDword(1)), regerr::Success);
    const RegKey settings = OpenKey(registry, u"Software\\Zarvo Desktop");
    ASSERT_EQ(registry.DeleteKey(settings, u"Dirs"), regerr::Success);
    // Even a new key of the same name is not the deleted one.
    const RegKey fresh = CreateKey(registry, u"Software\\Zarvo Desktop\\Dirs");

    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    RegKey out = 0;
    WString name;
    RegValue value;
    RegKeyInfo info;
    EXPECT_EQ(registry.QueryValue(key, u"Count", &type, &data), regerr::KeyDeleted);
    EXPECT_EQ(registry.SetValue(key, u"Count", regtype::Dword, EncodeDword(2)), regerr::KeyDeleted);
    EXPECT_EQ(registry.DeleteValue(key, u"Count"), regerr::KeyDeleted);
    EXPECT_EQ(registry.Create(key, u"Sub", kReadWrite, &out), regerr::KeyDeleted);
    // Even an open of the key itself with an empty sub-path is refused.
    EXPECT_EQ(registry.Open(key, u"", access::Read, &out), regerr::KeyDeleted);
    EXPECT_EQ(registry.EnumKey(key, 0, &name), regerr::KeyDeleted);
    EXPECT_EQ(registry.EnumValue(key, 0, &value), regerr::KeyDeleted);
    EXPECT_EQ(registry.QueryInfo(key, &info), regerr::KeyDeleted);
    EXPECT_EQ(registry.Close(key), regerr::Success);
    // The fresh key does not inherit the deleted key's value.
    EXPECT_EQ(registry.QueryValue(fresh, u"Count", &type, &data), regerr::FileNotFound);

    // A key deleted by another process: this one's handle notices too.
    RegFileRegistry other(settingsFile);
    const RegKey otherSettings = OpenKey(other, u"Software\\Zarvo Desktop");
    ASSERT_EQ(other.DeleteKey(otherSettings, u"Dirs"), regerr::Success);
    EXPECT_EQ(registry.SetValue(fresh, u"Count", regtype::Dword, EncodeDword(2)), regerr::KeyDeleted);
    EXPECT_EQ(registry.QueryValue(fresh, u"Count", &type, &data), regerr::KeyDeleted);
}

// Counts and maximum sizes over the key's direct sub-keys and values, with the empty-named default
// value counted.
TEST_F(RegFileRegistryTest, QueryInfoCountsAndMeasures) {
    const RegKey key = CreateKey(registry, u"Software\\Zarvo Desktop");
    CreateKey(registry, u"Software\\Zarvo Desktop\\Dirs");
    CreateKey(registry, u"Software\\Zarvo Desktop\\Longer Name");
    ASSERT_EQ(registry.SetValue(key, u"", regtype::Sz, EncodeString(u"(Default)")), regerr::Success);
    ASSERT_EQ(registry.SetValue(key, u"Position", regtype::Dword, EncodeDword(4)), regerr::Success);
    RegKeyInfo info;
    ASSERT_EQ(registry.QueryInfo(key, &info), regerr::Success);
    EXPECT_EQ(info.subKeys, 2u);
    // Longer Name has 11 characters, more than the 4 of Dirs.
    EXPECT_EQ(info.maxSubKeyNameLength, 11u);
    EXPECT_EQ(info.values, 2u);
    // Position has 8 characters; the empty default name adds nothing.
    EXPECT_EQ(info.maxValueNameLength, 8u);
    // The default value's string (Default) is 9 UTF-16 units, 18 bytes, plus a 2-byte terminator:
    // 20, more than the DWORD's 4.
    EXPECT_EQ(info.maxValueDataSize, 20u);
}

// Two instances on one file each see the other's writes, and one reloads the file only when it has
// changed.
TEST_F(RegFileRegistryTest, ProcessesSeeEachOthersChangesAndReadOnlyWhenTheFileChanged) {
    RegFileRegistry other(settingsFile);
    const RegKey mine = CreateKey(registry, u"Software\\Zarvo Desktop");
    const RegKey theirs = OpenKey(other, u"Software\\Zarvo Desktop");
    ASSERT_EQ(other.SetValue(theirs, u"Hours", regtype::Dword, EncodeDword(2)), regerr::Success);
    // If registry wrote from its own stale copy, the Hours value set just before would be lost.
    ASSERT_EQ(registry.SetValue(mine, u"Minutes", regtype::Dword, EncodeDword(5)), regerr::Success);
    // The write above was made on top of the other process's change.
    EXPECT_EQ(Query(registry, mine, u"Hours").value_or(RegValue{}).data, EncodeDword(2));
    EXPECT_EQ(Query(other, theirs, u"Minutes").value_or(RegValue{}).data, EncodeDword(5));

    // LoadCount counts how often the instance has read the file.
    const std::uint64_t loads = other.LoadCount();
    for (int i = 0; i < 10; ++i) {
        Query(other, theirs, u"Minutes");
    }
    // Ten queries with no change on disk cause no reload.
    EXPECT_EQ(other.LoadCount(), loads);
    ASSERT_EQ(registry.SetValue(mine, u"Minutes", regtype::Dword, EncodeDword(6)), regerr::Success);
    EXPECT_EQ(Query(other, theirs, u"Minutes").value_or(RegValue{}).data, EncodeDword(6));
    // One write by the other instance causes exactly one reload.
    EXPECT_EQ(other.LoadCount(), loads + 1);
}

// The writes of a transaction reach the file together, as one replacement.
TEST_F(RegFileRegistryTest, TransactionReachesTheFileAsOneReplacement) {
    const RegKey key = CreateKey(registry, u"Software\\Zarvo Desktop");
    ASSERT_EQ(registry.SetValue(key, u"Old", regtype::Dword, EncodeDword(1)), regerr::Success);
    // The lock file beside the settings file carries a generation number read without going
    // through the registry.
    const std::filesystem::path lock = settingsFile.string() + ".lock";
    const std::string before = ReadWholeFile(settingsFile);
    const std::uint64_t generation = RegFileLock::ReadGeneration(lock);
    const long result = registry.Transact([&] {
        EXPECT_EQ(registry.SetValue(key, u"A", regtype::Dword, EncodeDword(2)), regerr::Success);
        EXPECT_EQ(registry.SetValue(key, u"B", regtype::Sz, EncodeString(u"b")), regerr::Success);
        EXPECT_EQ(registry.DeleteValue(key, u"Old"), regerr::Success);
        // The second delete sees the first, so the value is already gone inside the transaction.
        EXPECT_EQ(registry.DeleteValue(key, u"Old"), regerr::FileNotFound);
        EXPECT_TRUE(Query(registry, key, u"A")) << "the transaction sees its own writes";
        EXPECT_EQ(ReadWholeFile(settingsFile), before) << "nothing on disk before the end";
        return regerr::Success;
    });
    EXPECT_EQ(result, regerr::Success);
    // Three changes raised the generation by one: the file was replaced once.
    EXPECT_EQ(RegFileLock::ReadGeneration(lock), generation + 1);
    RegFileRegistry other(settingsFile);
    const RegKey theirs = OpenKey(other, u"Software\\Zarvo Desktop");
    EXPECT_TRUE(Query(other, theirs, u"A") && Query(other, theirs, u"B") && !Query(other, theirs, u"Old"));

    // Transact returns whatever the steps return, here an error code that the steps made up.
    EXPECT_EQ(registry.Transact([] { return regerr::MoreData; }), regerr::MoreData) << "the steps' own result";
    EXPECT_EQ(RegFileLock::ReadGeneration(lock), generation + 1) << "a transaction that changes nothing writes nothing";
}

// A settings file that does not parse is moved aside under a new name in the same folder, and the
// registry reports that name once.
TEST_F(RegFileRegistryTest, UnreadableSettingsFileIsKeptAsideAndReported) {
    std::filesystem::create_directories(settingsFile.parent_path());
    // The header parses but the value line does not, so the file as a whole is unreadable.
    const std::string garbage = "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n\"v\"=broken\n";
    WriteWholeFile(settingsFile, garbage);

    RegFileRegistry reader(settingsFile);
    const auto aside = reader.TakeKeptAsideFile();
    ASSERT_TRUE(aside);
    EXPECT_EQ(aside->parent_path(), settingsFile.parent_path());
    // Only the start of the name is checked; what follows the dash is left to the registry.
    EXPECT_NE(aside->filename().string().find("registry.reg.unreadable-"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(*aside), garbage);
    EXPECT_FALSE(reader.TakeKeptAsideFile()) << "reported once";

    // The program goes on with a new settings file; the kept file stays as it was.
    const RegKey key = CreateKey(reader, u"Software\\Zarvo Desktop");
    ASSERT_EQ(reader.SetValue(key, u"Sort", regtype::Dword, EncodeDword(1)), regerr::Success);
    EXPECT_EQ(ReadWholeFile(*aside), garbage);
    EXPECT_TRUE(RegFileFormat::Parse(ReadWholeFile(settingsFile)));

    // A second bad settings file in the same second gets a name of its own.
    WriteWholeFile(settingsFile, "not a settings file");
    RegFileRegistry writer(settingsFile);
    RegKey software = 0;
    // Opening with write rights is enough to make the instance read the file and keep it aside.
    ASSERT_EQ(writer.Open(hkey::CurrentUser, u"Software", kReadWrite, &software), regerr::Success);
    const auto second = writer.TakeKeptAsideFile();
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *aside);
    EXPECT_EQ(ReadWholeFile(*second), "not a settings file");
    EXPECT_EQ(ReadWholeFile(*aside), garbage);
}

// Dotfile managers keep the settings file as a link into a repository: the
// link stays, the file at the end of its chain takes each change by the
// same atomic replacement in its own folder, and the lock stays beside the link.
class RegFileLinkTest : public RegFileRegistryTest {
protected:
    // Builds the two relative links before each test; the fixture's folders are not made
    // otherwise.
    void SetUp() override {
        std::filesystem::create_directories(settingsFile.parent_path());
        std::filesystem::create_directories(repo / "zarvo");
        // Two links, both relative: the settings file into the repository,
        // and there a name that leads on to the real file.
        std::filesystem::create_symlink("../../repo/registry.reg", settingsFile);
        // Resolved from repo, this leads to repo/zarvo/registry.reg, the real file.
        std::filesystem::create_symlink("zarvo/registry.reg", repo / "registry.reg");
    }

    std::filesystem::path repo = temp.path() / "repo";
    std::filesystem::path real = repo / "zarvo" / "registry.reg";
};

// Writes through two links land in the real file, while both links keep their targets.
TEST_F(RegFileLinkTest, ALinkedSettingsFileStaysALinkAndItsFileHoldsTheChange) {
    WriteWholeFile(real, "Windows Registry Editor Version 5.00\n\n"
                         "[HKEY_CURRENT_USER\\Software\\Zarvo Desktop]\n\"Minutes\"=dword:00000007\n");
    RegFileRegistry linked(settingsFile);
    const RegKey key = OpenKey(linked, u"Software\\Zarvo Desktop");
    ASSERT_EQ(Query(linked, key, u"Minutes").value_or(RegValue{}).data, EncodeDword(7));
    ASSERT_EQ(linked.SetValue(key, u"Hours", regtype::Dword, EncodeDword(2)), regerr::Success);
    ASSERT_EQ(linked.SetValue(key, u"Minutes", regtype::Dword, EncodeDword(8)), regerr::Success);

    EXPECT_TRUE(std::filesystem::is_symlink(settingsFile));
    EXPECT_EQ(std::filesystem::read_symlink(settingsFile), "../../repo/registry.reg");
    EXPECT_TRUE(std::filesystem::is_symlink(repo / "registry.reg"));
    // The real file is replaced in place, not turned into a link or moved.
    EXPECT_FALSE(std::filesystem::is_symlink(real));
    RegFileRegistry direct(real);
    const RegKey directKey = OpenKey(direct, u"Software\\Zarvo Desktop", access::Read);
    EXPECT_EQ(Query(direct, directKey, u"Minutes").value_or(RegValue{}).data, EncodeDword(8));
    EXPECT_EQ(Query(direct, directKey, u"Hours").value_or(RegValue{}).data, EncodeDword(2));
    // The lock where it always was; nothing else left in either folder.
    EXPECT_EQ(test::NamesIn(settingsFile.parent_path()),
              (std::vector<std::filesystem::path>{"registry.reg", "registry.reg.lock"}));
    EXPECT_EQ(test::NamesIn(real.parent_path()), std::vector<std::filesystem::path>{"registry.reg"});

    // A change made by hand in the repository is seen as the settings file's.
    WriteWholeFile(real, ReadWholeFile(real) + "\"Sort\"=dword:00000001\n");
    EXPECT_EQ(Query(linked, key, u"Sort").value_or(RegValue{}).data, EncodeDword(1));
}

// A linked file that is not whole: its bytes are copied aside beside the
// link, the link stays and leads to a file that now reads as new settings.
TEST_F(RegFileLinkTest, ALinkedFileThatIsNotWholeIsCopiedAsideAndTheLinkStays) {
    const std::string damaged = "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n\"v\"=broken\n";
    WriteWholeFile(real, damaged);
    RegFileRegistry linked(settingsFile);
    const auto aside = linked.TakeKeptAsideFile();
    ASSERT_TRUE(aside);
    EXPECT_EQ(aside->parent_path(), settingsFile.parent_path());
    EXPECT_NE(aside->filename().string().find("registry.reg.unreadable-"), std::string::npos);
    // A copy of the bytes, not a link into the repository.
    EXPECT_FALSE(std::filesystem::is_symlink(*aside));
    EXPECT_EQ(ReadWholeFile(*aside), damaged);
    EXPECT_TRUE(std::filesystem::is_symlink(settingsFile));

    // Another process sees new settings too, and keeps nothing more aside.
    RegFileRegistry other(settingsFile);
    RegKey software = 0;
    ASSERT_EQ(other.Open(hkey::CurrentUser, u"Software", kReadWrite, &software), regerr::Success);
    EXPECT_EQ(other.Open(hkey::CurrentUser, u"K", access::Read, &software), regerr::FileNotFound);
    EXPECT_FALSE(other.TakeKeptAsideFile());

    const RegKey key = CreateKey(linked, u"Software\\Zarvo Desktop");
    ASSERT_EQ(linked.SetValue(key, u"Sort", regtype::Dword, EncodeDword(1)), regerr::Success);
    EXPECT_TRUE(std::filesystem::is_symlink(settingsFile));
    // The new write goes through the links into the real file; the copy still holds the damaged
    // bytes.
    EXPECT_NE(ReadWholeFile(real).find("\"Sort\"=dword:00000001"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(*aside), damaged);
}

// A regular file where a folder must be made: reading works from the built-in keys, every write
// gets AccessDenied.
TEST_F(RegFileRegistryTest, ConfigFolderThatCannotBeMadeRefusesWritesWithAccessDenied) {
    // A regular file where the folder should be: no write can succeed, even as root.
    WriteWholeFile(temp.path() / "blocker", "x");
    RegFileRegistry blocked(temp.path() / "blocker" / "zarvo-desktop" / "registry.reg");
    RegKey run = 0;
    EXPECT_EQ(blocked.Open(hkey::CurrentUser, kRunPath, kReadWrite, &run), regerr::Success);
    RegKey key = 0;
    EXPECT_EQ(blocked.Create(hkey::CurrentUser, u"Software\\Zarvo Desktop", kReadWrite, &key), regerr::AccessDenied);
    EXPECT_EQ(blocked.SetValue(run, u"Zarvo Desktop", regtype::Sz, EncodeString(u"\"x\" /s")), regerr::AccessDenied);
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    // The refused SetValue stored nothing.
    EXPECT_EQ(blocked.QueryValue(run, u"Zarvo Desktop", &type, &data), regerr::FileNotFound);
}

// The folder is made read-only after one value is stored; a process that cannot write there must
// be refused writes but still read the old value.
TEST_F(RegFileRegistryTest, ReadOnlyConfigFolderRefusesWritesWithAccessDenied) {
    // Write bits do not stop root, so the writing runs in a child without it.
    const RegKey key = CreateKey(registry, u"Software\\Zarvo Desktop");
    ASSERT_EQ(registry.SetValue(key, u"Hours", regtype::Dword, EncodeDword(7)), regerr::Success);
    ::chmod(temp.path().c_str(), 0755);
    ::chmod(settingsFile.parent_path().parent_path().c_str(), 0755);
    ::chmod(settingsFile.parent_path().c_str(), 0555);
    ::chmod(settingsFile.c_str(), 0644);

    // Forked so the user change affects only the child; the parent stays as it was to clean up and
    // check.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As root, drops to user and group 65534 so the write bits take effect; exit 10 if the
        // drop fails.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(10);
        }
        RegFileRegistry confined(settingsFile);
        RegKey own = 0;
        std::uint32_t type = 0;
        std::vector<std::uint8_t> data;
        if (confined.Open(hkey::CurrentUser, u"Software\\Zarvo Desktop", kReadWrite, &own) != regerr::Success) {
            ::_exit(11);
        }
        if (confined.SetValue(own, u"Hours", regtype::Dword, EncodeDword(8)) != regerr::AccessDenied) {
            ::_exit(12);
        }
        // The refused write left the value 7.
        if (confined.QueryValue(own, u"Hours", &type, &data) != regerr::Success || data != EncodeDword(7)) {
            ::_exit(13);
        }
        // Without the lock a transaction still reads; its writes fail one by one.
        if (confined.Transact([&] {
                return confined.QueryValue(own, u"Hours", &type, &data) == regerr::Success &&
                               confined.SetValue(own, u"Hours", regtype::Dword, EncodeDword(8)) == regerr::AccessDenied
                           ? regerr::Success
                           : regerr::InvalidParameter;
            }) != regerr::Success) {
            ::_exit(14);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Each exit code names the step the child stopped at.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no drop, 11 open, 12 write not refused, 13 value changed";
    // The parent checks the file still holds 7 after the child's attempts.
    EXPECT_EQ(Query(registry, key, u"Hours").value_or(RegValue{}).data, EncodeDword(7));
}

// Only the Run value named Zarvo Desktop is mirrored as a desktop entry in the autostart folder;
// deleting it or its key removes the entry.
TEST_F(RegFileRegistryTest, RunValueIsMirroredToTheAutostartFolder) {
    const std::filesystem::path entry = autostart / "zarvo-desktop.desktop";
    const RegKey run = OpenKey(registry, kRunPath);
    ASSERT_EQ(registry.SetValue(run, u"Other Program", regtype::Sz, EncodeString(u"\"/bin/true\"")), regerr::Success);
    // Another program's Run value makes no entry.
    EXPECT_FALSE(std::filesystem::exists(entry));

    ASSERT_EQ(registry.SetValue(run, u"Zarvo Desktop", regtype::Sz, EncodeString(u"\"/opt/my apps/zarvo\" /s")),
              regerr::Success);
    // Exec holds the command string exactly as stored, quotes included.
    EXPECT_EQ(ReadWholeFile(entry), "[Desktop Entry]\n"
                                    "Type=Application\n"
                                    "Name=Zarvo Desktop\n"
                                    "Exec=\"/opt/my apps/zarvo\" /s\n"
                                    "X-GNOME-Autostart-enabled=true\n");
    // Deleted through a name of other case: the entry goes too.
    ASSERT_EQ(registry.DeleteValue(run, u"zarvo desktop"), regerr::Success);
    EXPECT_FALSE(std::filesystem::exists(entry));

    // A value set by another process and removed with its key.
    RegFileRegistry other(settingsFile, autostart);
    const RegKey otherRun = OpenKey(other, kRunPath);
    ASSERT_EQ(other.SetValue(otherRun, u"Zarvo Desktop", regtype::Sz, EncodeString(u"\"/usr/bin/zarvo\" /s")),
              regerr::Success);
    EXPECT_TRUE(std::filesystem::exists(entry));
    ASSERT_EQ(registry.DeleteValue(run, u"Other Program"), regerr::Success);
    const RegKey version = OpenKey(registry, u"Software\\Microsoft\\Windows\\CurrentVersion");
    // Run has no sub-keys left, so it can be deleted, and the entry of the value set by the other
    // instance goes with it.
    ASSERT_EQ(registry.DeleteKey(version, u"Run"), regerr::Success);
    EXPECT_FALSE(std::filesystem::exists(entry));
}

// If the desktop entry cannot be written the SetValue fails with AccessDenied and the value does
// not reach the settings file either.
TEST_F(RegFileRegistryTest, RunValueIsNotStoredWhenItsAutostartEntryCannotBeWritten) {
    WriteWholeFile(temp.path() / "blocker", "x");
    std::filesystem::create_directories(settingsFile.parent_path());
    RegFileRegistry blocked(settingsFile, temp.path() / "blocker" / "autostart");
    const RegKey run = OpenKey(blocked, kRunPath);
    EXPECT_EQ(blocked.SetValue(run, u"Zarvo Desktop", regtype::Sz, EncodeString(u"\"/usr/bin/zarvo\" /s")),
              regerr::AccessDenied);
    // A fresh instance confirms the file does not hold the value.
    RegFileRegistry reader(settingsFile);
    const RegKey readRun = OpenKey(reader, kRunPath, access::Read);
    EXPECT_FALSE(Query(reader, readRun, u"Zarvo Desktop"));
}

TEST(RegFileRegistryPaths, FollowXdgConfigHome) {
    RegFileTempDir temp;
    ScopedEnv env;
    env.Set("XDG_CONFIG_HOME", (temp.path() / "xdg").native());
    env.Set("HOME", (temp.path() / "home").native());
    EXPECT_EQ(RegFileRegistry::DefaultRegFilePath(), temp.path() / "xdg" / "zarvo-desktop" / "registry.reg");
    {
        // CreateUserRegistry builds its registry from the default paths set above; it is scoped so
        // it is gone before the environment changes.
        auto user = CreateUserRegistry();
        RegKey run = 0;
        ASSERT_EQ(user->Open(hkey::CurrentUser, kRunPath, kReadWrite, &run), regerr::Success);
        ASSERT_EQ(user->SetValue(run, u"Zarvo Desktop", regtype::Sz, EncodeString(u"\"/usr/bin/zarvo\" /s")),
                  regerr::Success);
        EXPECT_TRUE(std::filesystem::exists(temp.path() / "xdg" / "zarvo-desktop" / "registry.reg"));
        EXPECT_TRUE(std::filesystem::exists(temp.path() / "xdg" / "autostart" / "zarvo-desktop.desktop"));
    }
    env.Unset("XDG_CONFIG_HOME");
    EXPECT_EQ(RegFileRegistry::DefaultRegFilePath(),
              temp.path() / "home" / ".config" / "zarvo-desktop" / "registry.reg");
}

// Without any folder for settings nothing is written, neither below the
// working folder nor at the file system's root, and the caller hears of it.
TEST(RegFileRegistryPaths, NoHomeMeansNoSettingsFileAnywhere) {
    RegFileTempDir temp;
    ScopedEnv env;
    env.Unset("XDG_CONFIG_HOME");
    env.Unset("HOME");
    EXPECT_EQ(RegFileRegistry::DefaultRegFilePath(), std::filesystem::path());
    EXPECT_EQ(RegFileRegistry::DefaultAutostartDir(), std::filesystem::path());
    const auto workingFolder = std::filesystem::current_path();
    // The working folder is moved into the temporary folder so a file written relative to it would
    // show up below.
    std::filesystem::current_path(temp.path());
    {
        // Either the Create or the SetValue may fail; the test only needs that the pair does not
        // both succeed.
        auto user = CreateUserRegistry();
        RegKey key = 0;
        const bool stored =
            user->Create(hkey::CurrentUser, u"Software\\Zarvo Desktop", kReadWrite, &key) == regerr::Success &&
            user->SetValue(key, u"Minutes", regtype::Sz, EncodeString(u"5")) == regerr::Success;
        EXPECT_FALSE(stored);
    }
    // Restored before the check so later tests run in the usual folder.
    std::filesystem::current_path(workingFolder);
    // Nothing was written below the working folder.
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

} // namespace
} // namespace zarvo

/*
 * Exercises Win32Registry against the real current-user registry. Each test gets a key of its own,
 * made in SetUp and deleted with everything under it in TearDown. The tests check that failures
 * come back as the Windows error codes, that every value type round-trips byte for byte, and that
 * names match regardless of case but keep their case. They also check that Create makes whole
 * paths, that enumeration and QueryInfo describe a key, and that the predefined roots are the
 * Windows ones. Sub records every handle it opens so TearDown can close it before the tree is
 * removed.
 */
#include "platform/win32/Win32Registry.h"

#include "common/Text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <set>

namespace zarvo {
namespace {

constexpr WStringView TestParent = u"Software\\ZarvoDesktopTests";

// Writes each UTF-16 unit low byte first, so u"xy" becomes {0x78, 0, 0x79, 0}. No terminator is
// added, so callers append u'\0' where they want one.
std::vector<std::uint8_t> Bytes(WStringView text) {
    std::vector<std::uint8_t> bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

// Each test works in a key of its own under HKCU\Software\ZarvoDesktopTests of
// the prefix's real registry, removed afterwards with everything in it.
class Win32RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name plus the process id keeps simultaneous runs from sharing a key.
        root = WString(TestParent) + u"\\" + FromAscii(info->name()) + u"." +
               ToDecimal(static_cast<std::int64_t>(GetCurrentProcessId()));
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_EQ(registry.Create(hkey::CurrentUser, root, access::Read | access::Write, &key), regerr::Success);
    }

    void TearDown() override {
        // Handles from Sub are closed first and the test key last, so nothing of this test stays
        // open when its tree is deleted.
        for (const RegKey sub : opened) {
            registry.Close(sub);
        }
        registry.Close(key);
        const std::wstring wideRoot(root.begin(), root.end());
        RegDeleteTreeW(HKEY_CURRENT_USER, wideRoot.c_str());
        // RegDeleteKeyW fails on a key that still has sub-keys, so the shared parent goes only
        // once no other test key remains under it.
        RegDeleteKeyW(HKEY_CURRENT_USER, std::wstring(TestParent.begin(), TestParent.end()).c_str());
    }

    // Creates the path under the test key, or opens it if it exists, and records the handle for
    // TearDown. A failure is reported by EXPECT, and the test goes on with whatever handle came
    // back.
    RegKey Sub(WStringView path, std::uint32_t rights = access::Read | access::Write) {
        RegKey sub = 0;
        EXPECT_EQ(registry.Create(key, path, rights, &sub), regerr::Success) << ToUtf8(path);
        opened.push_back(sub);
        return sub;
    }

    Win32Registry registry;
    WString root;
    RegKey key = 0;
    std::vector<RegKey> opened;
};

TEST_F(Win32RegistryTest, FailuresReturnTheWindowsErrorCodes) {
    struct Case {
        const char* what;
        std::function<long()> call;
        long expected;
    };
    // The cases run in turn within one test, so keys made by earlier cases, such as Parent, Empty
    // and Doomed, stay under the test key for later ones.
    const Case cases[] = {
        {"open a missing key",
         [&] {
             RegKey missing = 0;
             return registry.Open(key, u"NoSuchKey", access::Read, &missing);
         },
         regerr::FileNotFound},
        {"query a missing value", [&] { return registry.QueryValue(key, u"NoSuchValue", nullptr, nullptr); },
         regerr::FileNotFound},
        {"delete a missing value", [&] { return registry.DeleteValue(key, u"NoSuchValue"); }, regerr::FileNotFound},
        {"delete a missing key", [&] { return registry.DeleteKey(key, u"NoSuchKey"); }, regerr::FileNotFound},
        {"delete a key that has sub-keys",
         [&] {
             // Makes Parent with a sub-key, which DeleteKey refuses with AccessDenied instead of
             // removing recursively.
             Sub(u"Parent\\Child");
             return registry.DeleteKey(key, u"Parent");
         },
         regerr::AccessDenied},
        {"enumerate keys past the last",
         [&] {
             WString name;
             // Empty has no sub-keys, so index 0 is already past the last.
             return registry.EnumKey(Sub(u"Empty"), 0, &name);
         },
         regerr::NoMoreItems},
        {"enumerate values past the last",
         [&] {
             RegValue value;
             return registry.EnumValue(Sub(u"Empty"), 0, &value);
         },
         regerr::NoMoreItems},
        {"write through a read-only key",
         [&] {
             RegKey readOnly = 0;
             EXPECT_EQ(registry.Open(hkey::CurrentUser, root, access::Read, &readOnly), regerr::Success);
             // {1, 0, 0, 0} is the DWORD 1 in little-endian order; it is refused because the
             // handle was opened for reading only.
             const long result = registry.SetValue(readOnly, u"v", regtype::Dword, {1, 0, 0, 0});
             registry.Close(readOnly);
             return result;
         },
         regerr::AccessDenied},
        {"use no key at all", [&] { return registry.QueryValue(0, u"v", nullptr, nullptr); }, regerr::InvalidHandle},
        {"write through a key deleted meanwhile",
         [&] {
             // doomed stays open after its key is deleted, and a write through it then reports
             // KeyDeleted.
             const RegKey doomed = Sub(u"Doomed");
             EXPECT_EQ(registry.DeleteKey(key, u"Doomed"), regerr::Success);
             return registry.SetValue(doomed, u"v", regtype::Dword, {1, 0, 0, 0});
         },
         regerr::KeyDeleted},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), c.expected) << c.what;
    }
}

TEST_F(Win32RegistryTest, ValuesComeBackExactlyAsWritten) {
    // Covers data of several megabytes. Each byte is i*31+7 cut to 8 bits, so i=1 gives 38, and a
    // shifted or shortened copy compares unequal.
    std::vector<std::uint8_t> large(3 * 1024 * 1024 + 7);
    for (std::size_t i = 0; i < large.size(); ++i) {
        large[i] = static_cast<std::uint8_t>(i * 31 + 7);
    }
    struct Case {
        const char16_t* name;
        std::uint32_t type;
        std::vector<std::uint8_t> data;
    };
    // The cases include strings with and without a terminator, an odd byte count of type Sz, empty
    // data, a large binary, a name outside the Basic Multilingual Plane, and the empty name, which
    // is the key's default value.
    const Case cases[] = {
        {u"Dword", regtype::Dword, {0x78, 0x56, 0x34, 0x12}},
        {u"Terminated", regtype::Sz, Bytes(WString(u"C:\\Pictures") + u'\0')},
        // Neither a terminator nor anything past the data may be added.
        {u"Unterminated", regtype::Sz, Bytes(u"xy")},
        {u"OddLength", regtype::Sz, {'a', 0, 'b'}},
        {u"EmptyString", regtype::Sz, {}},
        {u"NotExpanded", regtype::ExpandSz, Bytes(WString(u"%SystemRoot%\\Web") + u'\0')},
        {u"Multi", regtype::MultiSz, Bytes(WString(u"one\0two\0\0", 9))},
        {u"EmptyBinary", regtype::Binary, {}},
        {u"Large", regtype::Binary, large},
        {u"Qword", regtype::Qword, {1, 2, 3, 4, 5, 6, 7, 8}},
        {u"\u00e9t\u00e9 \U0001F600 \u043a\u0438\u0457\u0432", regtype::Sz,
         Bytes(WString(u"\U0001F600\u00e9") + u'\0')},
        {u"", regtype::Sz, Bytes(WString(u"(Default)") + u'\0')},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(registry.SetValue(key, c.name, c.type, c.data), regerr::Success) << ToUtf8(c.name);
    }
    for (const auto& c : cases) {
        std::uint32_t type = 0;
        // data starts as {0xAA}, so the check shows the result replaces the vector rather than
        // adding to it; for EmptyBinary it must come back empty.
        std::vector<std::uint8_t> data{0xAA};
        ASSERT_EQ(registry.QueryValue(key, c.name, &type, &data), regerr::Success) << ToUtf8(c.name);
        EXPECT_EQ(type, c.type) << ToUtf8(c.name);
        EXPECT_TRUE(data == c.data) << ToUtf8(c.name) << ": " << data.size() << " bytes, expected " << c.data.size();
    }
    std::uint32_t found = 0;
    RegValue value;
    // The loop stops at the first result other than Success. found counts the values seen, so the
    // final check proves that none is missing or extra.
    for (std::uint32_t index = 0; registry.EnumValue(key, index, &value) == regerr::Success; ++index, ++found) {
        const auto match = std::find_if(std::begin(cases), std::end(cases),
                                        [&](const Case& c) { return WStringView(c.name) == value.name; });
        ASSERT_NE(match, std::end(cases)) << ToUtf8(value.name);
        EXPECT_EQ(value.type, match->type) << ToUtf8(value.name);
        EXPECT_TRUE(value.data == match->data) << ToUtf8(value.name);
    }
    EXPECT_EQ(found, std::size(cases));
}

TEST_F(Win32RegistryTest, NamesMatchWithoutCaseAndKeepTheirCase) {
    ASSERT_EQ(registry.SetValue(key, u"MixedCase", regtype::Dword, {1, 0, 0, 0}), regerr::Success);
    ASSERT_EQ(registry.SetValue(key, u"MIXEDCASE", regtype::Dword, {2, 0, 0, 0}), regerr::Success); // replaces
    std::vector<std::uint8_t> data;
    ASSERT_EQ(registry.QueryValue(key, u"mixedcase", nullptr, &data), regerr::Success);
    EXPECT_EQ(data, (std::vector<std::uint8_t>{2, 0, 0, 0}));
    RegValue value;
    ASSERT_EQ(registry.EnumValue(key, 0, &value), regerr::Success);
    // Enumeration gives the name as first written, even though the second write spelled it
    // MIXEDCASE.
    EXPECT_EQ(value.name, u"MixedCase");
    // Index 1 is already past the end, so the two writes made a single value.
    EXPECT_EQ(registry.EnumValue(key, 1, &value), regerr::NoMoreItems);

    // The same holds for keys: the name opens in another case, is listed as written, and is
    // deleted through a differently cased name.
    Sub(u"Zarvo Desktop");
    RegKey again = 0;
    ASSERT_EQ(registry.Open(key, u"ZARVO DESKTOP", access::Read, &again), regerr::Success);
    registry.Close(again);
    WString name;
    ASSERT_EQ(registry.EnumKey(key, 0, &name), regerr::Success);
    EXPECT_EQ(name, u"Zarvo Desktop");
    EXPECT_EQ(registry.DeleteValue(key, u"mIxEdCaSe"), regerr::Success);
    EXPECT_EQ(registry.DeleteKey(key, u"zarvo desktop"), regerr::Success);
}

TEST_F(Win32RegistryTest, CreateMakesTheWholePathAndOpensWhatExists) {
    // Creating a\b\c also makes a and a\b, which the Open of a\b below finds.
    const RegKey deep = Sub(u"a\\b\\c");
    ASSERT_EQ(registry.SetValue(deep, u"kept", regtype::Dword, {7, 0, 0, 0}), regerr::Success);
    RegKey middle = 0;
    ASSERT_EQ(registry.Open(hkey::CurrentUser, root + u"\\a\\b", access::Read, &middle), regerr::Success);
    registry.Close(middle);

    // Sub on an existing path opens it rather than replacing it, so the value written before is
    // still there.
    const RegKey reopened = Sub(u"a\\b\\c");
    std::vector<std::uint8_t> data;
    EXPECT_EQ(registry.QueryValue(reopened, u"kept", nullptr, &data), regerr::Success);
    EXPECT_EQ(data, (std::vector<std::uint8_t>{7, 0, 0, 0}));
}

TEST_F(Win32RegistryTest, EnumerationAndKeyInfoDescribeTheKey) {
    // Kept in a std::set, so the comparison does not depend on the order of enumeration.
    const std::set<WString> subKeys{u"Dirs", u"A much longer sub-key name", u"x"};
    for (const auto& name : subKeys) {
        Sub(name);
    }
    ASSERT_EQ(registry.SetValue(key, u"Count", regtype::Dword, {3, 0, 0, 0}), regerr::Success);
    ASSERT_EQ(registry.SetValue(key, u"LongestValueName", regtype::Binary, std::vector<std::uint8_t>(300, 1)),
              regerr::Success);

    std::set<WString> listed;
    WString name;
    std::uint32_t index = 0;
    for (; registry.EnumKey(key, index, &name) == regerr::Success; ++index) {
        listed.insert(name);
    }
    EXPECT_EQ(listed, subKeys);
    EXPECT_EQ(registry.EnumKey(key, index, &name), regerr::NoMoreItems);

    RegKeyInfo info;
    ASSERT_EQ(registry.QueryInfo(key, &info), regerr::Success);
    // Name lengths are in UTF-16 units without a terminator, 26 and 16 here, while
    // maxValueDataSize is in bytes, 300 for the binary value.
    EXPECT_EQ(info.subKeys, 3u);
    EXPECT_EQ(info.maxSubKeyNameLength, WStringView(u"A much longer sub-key name").size());
    EXPECT_EQ(info.values, 2u);
    EXPECT_EQ(info.maxValueNameLength, WStringView(u"LongestValueName").size());
    EXPECT_EQ(info.maxValueDataSize, 300u);
}

TEST_F(Win32RegistryTest, PredefinedRootsAreReachedByTheirNumbers) {
    // Each root is opened with an empty path, which gives a handle to the root itself, and it must
    // hold at least one sub-key.
    for (const RegKey predefined : {hkey::CurrentUser, hkey::LocalMachine, hkey::ClassesRoot, hkey::Users}) {
        RegKey handle = 0;
        ASSERT_EQ(registry.Open(predefined, u"", access::Read, &handle), regerr::Success) << predefined;
        RegKeyInfo info;
        EXPECT_EQ(registry.QueryInfo(handle, &info), regerr::Success) << predefined;
        EXPECT_GT(info.subKeys, 0u) << predefined;
        EXPECT_EQ(registry.Close(handle), regerr::Success) << predefined;
    }
    // The test key seen through the Windows constant is the one written through ours.
    ASSERT_EQ(registry.SetValue(key, u"marker", regtype::Dword, {9, 0, 0, 0}), regerr::Success);
    const std::wstring wideRoot(root.begin(), root.end());
    DWORD marker = 0;
    DWORD size = sizeof(marker);
    // Reading through the Windows API ties hkey::CurrentUser and the root path to
    // HKEY_CURRENT_USER. RRF_RT_REG_DWORD makes the read fail unless the value is of type DWORD.
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, wideRoot.c_str(), L"marker", RRF_RT_REG_DWORD, nullptr, &marker, &size),
              ERROR_SUCCESS);
    // The bytes {9, 0, 0, 0} read as the little-endian DWORD 9.
    EXPECT_EQ(marker, 9u);
}

} // namespace
} // namespace zarvo

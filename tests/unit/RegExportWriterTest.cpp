/*
 * Tests the registry export writer. The static FormatValueData turns a value's type and bytes into
 * the data text of a .reg line. RootName maps root key handles to names. The fixture tests put
 * real keys under the current user, ask FormForKeyTree which file form the tree needs, write with
 * WriteKeyTree or WriteSingleValue, and compare the file's bytes with the expected text. A
 * ScriptedUserInterface records every message box, so tests can check which failures are reported
 * to the user and which are not.
 */
#include "export/RegExportWriter.h"
#include "common/PathText.h"
#include "host/FileBytes.h"
#include "host/ScriptedUserInterface.h"
#include "host/TestRegistry.h"
#include "settings/RegData.h"
#include "settings/RegistryRoots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace zarvo {
namespace {

using test::ReadWholeFile;
using test::Utf16LeFile;

using Bytes = std::vector<std::uint8_t>;

// Key path relative to HKEY_CURRENT_USER that every fixture test writes under and exports from.
constexpr char16_t Settings[] = u"Software\\Zarvo Desktop";
// The header uses bare "\n", yet every expected file shows "\r\n", so the writer converts each
// line break to CRLF, the header's included.
constexpr char16_t Header[] = u"Windows Registry Editor Version 5.00\n;;Registry Settings by Zarvo Desktop v1.23\n";

// Bytes 1..count, so index i holds i+1: Sequence(3) is 01,02,03. The tests stay at 44 bytes or
// fewer, so the uint8_t cast never wraps.
Bytes Sequence(std::size_t count) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i + 1);
    }
    return bytes;
}

// The byte list text of Sequence's bytes from..to, each with its comma.
WString Groups(std::size_t from, std::size_t to) {
    // Indices are into Sequence's bytes, so Groups(22, 23) yields "17,", because index 22 holds
    // 23, which is 0x17.
    std::string text;
    for (std::size_t i = from; i < to; ++i) {
        char group[8];
        // Eight chars hold the largest group "ff," plus its terminator.
        std::snprintf(group, sizeof group, "%02x,", static_cast<unsigned>(i + 1));
        text += group;
    }
    return FromAscii(text);
}

// Each case checks the text and the returned flag. String data becomes quoted text only with
// exactly one trailing zero and no controls below 0x20, 0x7f or 0x80–0x9f; otherwise it becomes
// hex(1). The flag is false in every case where string-typed data falls back to a byte list, and
// for ExpandSz and MultiSz, but an empty Sz gives "hex(1):" with true. Accented text also returns
// true, so non-ASCII text is judged by FormForKeyTree instead.
TEST(RegExportWriterFormat, DataTextOfEachType) {
    struct Case {
        const char* what;
        std::uint32_t type;
        Bytes data;
        WString text;
        bool eightBit;
    };
    // A Dword takes the dword: form only when it has exactly four bytes. Other types print their
    // number in unpadded lowercase hex, so 10 is hex(a) and 16 is hex(10); Binary prints plain
    // "hex:". Lines wrap with a trailing backslash: the first holds 22 groups and later ones 21.
    // So 23 bytes split 22+1, 43 split 22+21 and 44 split 22+21+1.
    const Case cases[] = {
        {"default text", regtype::Sz, EncodeString(u"(Default)"), u"\"(Default)\"\n", true},
        {"backslashes doubled", regtype::Sz, EncodeString(u"C:\\a\\b"), u"\"C:\\\\a\\\\b\"\n", true},
        {"run value with its quotes", regtype::Sz, EncodeString(u"\"C:\\Program Files\\Zarvo\\zarvo.exe\" /s"),
         u"\"\\\"C:\\\\Program Files\\\\Zarvo\\\\zarvo.exe\\\" /s\"\n", true},
        {"empty string", regtype::Sz, EncodeString(u""), u"\"\"\n", true},
        {"accented letters stay text", regtype::Sz, EncodeString(u"caf\u00e9 \u041a\u0438\u0457\u0432"),
         u"\"caf\u00e9 \u041a\u0438\u0457\u0432\"\n", true},
        {"line break as a byte list", regtype::Sz, EncodeString(u"a\nb"), u"hex(1):61,00,0a,00,62,00,00,00,\n", false},
        {"tab as a byte list", regtype::Sz, EncodeString(u"\t"), u"hex(1):09,00,00,00,\n", false},
        {"DEL as a byte list", regtype::Sz, EncodeString(u"\u007f"), u"hex(1):7f,00,00,00,\n", false},
        {"first C1 control as a byte list", regtype::Sz, EncodeString(u"\u0080"), u"hex(1):80,00,00,00,\n", false},
        {"last C1 control as a byte list", regtype::Sz, EncodeString(u"a\u009f"), u"hex(1):61,00,9f,00,00,00,\n",
         false},
        {"no-break space stays text", regtype::Sz, EncodeString(u"\u00a0"), u"\"\u00a0\"\n", true},
        {"no terminator", regtype::Sz, {0x61, 0x00}, u"hex(1):61,00,\n", false},
        {"odd size", regtype::Sz, {0x61, 0x00, 0x00}, u"hex(1):61,00,00,\n", false},
        {"text after the terminator",
         regtype::Sz,
         {0x61, 0x00, 0x00, 0x00, 0x62, 0x00, 0x00, 0x00},
         u"hex(1):61,00,00,00,62,00,00,00,\n",
         false},
        {"no bytes at all", regtype::Sz, {}, u"hex(1):\n", true},
        {"dword 31", regtype::Dword, EncodeDword(31), u"dword:0000001f\n", true},
        {"dword version", regtype::Dword, EncodeDword(0x00012300), u"dword:00012300\n", true},
        {"dword all bits", regtype::Dword, EncodeDword(0xFFFFFFFF), u"dword:ffffffff\n", true},
        {"dword of two bytes", regtype::Dword, {0x01, 0x02}, u"hex(4):01,02,\n", true},
        {"dword of five bytes", regtype::Dword, {1, 2, 3, 4, 5}, u"hex(4):01,02,03,04,05,\n", true},
        {"empty binary", regtype::Binary, {}, u"hex:\n", true},
        {"binary", regtype::Binary, {0x00, 0xff, 0x7f}, u"hex:00,ff,7f,\n", true},
        {"expand string", regtype::ExpandSz, EncodeString(u"ab"), u"hex(2):61,00,62,00,00,00,\n", false},
        {"multi string", regtype::MultiSz, {0x61, 0, 0, 0, 0, 0}, u"hex(7):61,00,00,00,00,00,\n", false},
        {"none", regtype::None, {0x01}, u"hex(0):01,\n", true},
        {"big-endian dword", regtype::DwordBigEndian, {0, 0, 0, 1}, u"hex(5):00,00,00,01,\n", true},
        {"link", regtype::Link, {0x61, 0x00}, u"hex(6):61,00,\n", true},
        {"resource list", regtype::ResourceList, {0x08}, u"hex(8):08,\n", true},
        {"full resource descriptor", regtype::FullResourceDescriptor, {0x09}, u"hex(9):09,\n", true},
        {"requirements list in hexadecimal", regtype::ResourceRequirementsList, {0x0a}, u"hex(a):0a,\n", true},
        {"qword", regtype::Qword, {1, 2, 3, 4, 5, 6, 7, 8}, u"hex(b):01,02,03,04,05,06,07,08,\n", true},
        {"type 16", 16, {0x10}, u"hex(10):10,\n", true},
        {"22 bytes fill one line", regtype::Binary, Sequence(22), u"hex:" + Groups(0, 22) + u"\n", true},
        {"23 bytes put one on the second line", regtype::Binary, Sequence(23),
         u"hex:" + Groups(0, 22) + u"\\\n" + Groups(22, 23) + u"\n", true},
        {"43 bytes fill two lines", regtype::Binary, Sequence(43),
         u"hex:" + Groups(0, 22) + u"\\\n" + Groups(22, 43) + u"\n", true},
        {"44 bytes carry 21 on the second line", regtype::Binary, Sequence(44),
         u"hex:" + Groups(0, 22) + u"\\\n" + Groups(22, 43) + u"\\\n" + Groups(43, 44) + u"\n", true},
    };
    for (const auto& c : cases) {
        // Starting from "stale" shows the call replaces the output text rather than appending to
        // it.
        WString text = u"stale";
        EXPECT_EQ(RegExportWriter::FormatValueData(c.type, c.data.data(), c.data.size(), text), c.eightBit) << c.what;
        // Comparing as UTF-8 makes gtest print readable text when a case fails.
        EXPECT_EQ(ToUtf8(text), ToUtf8(c.text)) << c.what;
    }
}

// Beyond the five listed handles, a scan of 0x80000000–0x800000FF must find exactly nine named
// roots. Each name must pass IsRootKeyName, start with HKEY_ and be unique. 0x80000007 and 0 must
// have no name.
TEST(RegExportWriterFormat, RootNames) {
    // The handles Windows gives its root keys, and the names files carry.
    const std::pair<RegKey, const char16_t*> known[] = {
        {0x80000000u, u"HKEY_CLASSES_ROOT"},        {0x80000001u, u"HKEY_CURRENT_USER"},
        {0x80000002u, u"HKEY_LOCAL_MACHINE"},       {0x80000003u, u"HKEY_USERS"},
        {0x80000060u, u"HKEY_PERFORMANCE_NLSTEXT"},
    };
    for (const auto& [root, name] : known) {
        EXPECT_EQ(RegExportWriter::RootName(root), WString(name));
    }
    // Every named root reads back as a root name, and no two share one.
    std::vector<WString> names;
    for (RegKey root = 0x80000000u; root <= 0x800000FFu; ++root) {
        if (const auto name = RegExportWriter::RootName(root)) {
            EXPECT_TRUE(IsRootKeyName(*name)) << ToUtf8(*name);
            EXPECT_EQ(name->rfind(u"HKEY_", 0), 0u) << ToUtf8(*name);
            // Counting before push_back catches any name handed out for two handles.
            EXPECT_EQ(std::count(names.begin(), names.end(), *name), 0) << ToUtf8(*name);
            names.push_back(*name);
        }
    }
    EXPECT_EQ(names.size(), 9u);
    EXPECT_FALSE(RegExportWriter::RootName(0x80000007u));
    EXPECT_FALSE(RegExportWriter::RootName(0));
    // IsRootKeyName accepts only an exact root name. An abbreviation, a longer spelling, a path
    // after the root and the empty string all fail.
    for (const char16_t* notRoot : {u"", u"HKCU", u"HKEY_CURRENT_USERS", u"HKEY_CURRENT_USER\\Software"}) {
        EXPECT_FALSE(IsRootKeyName(notRoot)) << ToUtf8(notRoot);
    }
}

// A real registry (a settings file in a temporary folder on Linux, the prefix's
// registry under Wine) with the settings key emptied before and after.
class RegExportWriterTest : public ::testing::Test {
protected:
    // DeleteTree returns quietly when the key is absent, so tests that never create the settings
    // key tear down cleanly.
    ~RegExportWriterTest() override { DeleteTree(hkey::CurrentUser, Settings); }

    // Tests call this with nested paths that were never created, for example a\deep and 100 levels
    // of k, and rely on it making the missing keys.
    void Set(WStringView path, WStringView name, std::uint32_t type, Bytes data) {
        reg.SetRaw(path, name, type, std::move(data));
    }
    // Makes a key with no values and closes the handle at once. An ASSERT failure here only leaves
    // this helper, not the test.
    void CreateKey(WStringView path) {
        RegKey key = 0;
        ASSERT_EQ(reg.registry().Create(hkey::CurrentUser, path, access::Read | access::Write, &key), 0);
        reg.registry().Close(key);
    }
    // Deletes bottom-up. Each child is deleted recursively before its parent, and the key's own
    // handle is closed before its owner removes it.
    void DeleteTree(RegKey parent, WStringView path) {
        Registry& r = reg.registry();
        RegKey key = 0;
        if (r.Open(parent, path, access::Read | access::Write, &key) != 0) {
            return;
        }
        WString name;
        // Deleting a child shifts the remaining children down, so the loop always enumerates index
        // 0 until none remain.
        while (r.EnumKey(key, 0, &name) == 0) {
            DeleteTree(key, name);
        }
        r.Close(key);
        // DeleteKey is given one name below an open owner, so a multi-part path is split. For
        // Software\Zarvo Desktop, "Software" is opened and "Zarvo Desktop" is deleted from it.
        const auto split = path.rfind(u'\\');
        RegKey owner = parent;
        if (split != WStringView::npos) {
            ASSERT_EQ(r.Open(parent, path.substr(0, split), access::Read | access::Write, &owner), 0);
        }
        r.DeleteKey(owner, split == WStringView::npos ? path : path.substr(split + 1));
        // Closes only a handle this call opened, never the caller's parent.
        if (owner != parent) {
            r.Close(owner);
        }
    }

    WString File(const char* name) const { return PathToText(reg.dir() / name); }
    std::string Contents(const char* name) const { return ReadWholeFile(reg.dir() / name); }

    // Sets the form, then writes the whole settings tree with Header. Without append, any existing
    // file is replaced.
    bool WriteTree(RegFileEncoding form, const char* name = "out.reg", bool append = false) {
        writer.SetForm(form);
        return writer.WriteKeyTree(hkey::CurrentUser, Settings, File(name), append, Header);
    }

    test::TestRegistry reg;
    test::ScriptedUserInterface ui;
    // Declared after reg and ui, so both exist before the writer is constructed with references to
    // them.
    RegExportWriter writer{reg.registry(), ui};
};

// Expected layout: the header, a blank line before each bracket line, the default value as @, and
// each key's values before its subkeys.
TEST_F(RegExportWriterTest, SettingsTreeInTheEightBitForm) {
    Set(Settings, u"", regtype::Sz, EncodeString(u"(Default)"));
    Set(Settings, u"SubDir", regtype::Dword, EncodeDword(1));
    Set(Settings, u"Version", regtype::Dword, EncodeDword(0x00012300));
    Set(u"Software\\Zarvo Desktop\\Dirs", u"", regtype::Sz, EncodeString(u"(Default)"));
    // Created in name order: Windows lists values in the order they were made, Wine by name.
    Set(u"Software\\Zarvo Desktop\\Dirs", u"0", regtype::Sz, EncodeString(u"C:\\Pictures"));
    Set(u"Software\\Zarvo Desktop\\Dirs", u"Count", regtype::Dword, EncodeDword(1));

    // Every value here is ASCII and quotable, so the tree needs only the eight-bit form.
    EXPECT_EQ(writer.FormForKeyTree(hkey::CurrentUser, Settings), RegFileEncoding::EightBit);
    ASSERT_TRUE(WriteTree(RegFileEncoding::EightBit));
    EXPECT_EQ(Contents("out.reg"), "Windows Registry Editor Version 5.00\r\n"
                                   ";;Registry Settings by Zarvo Desktop v1.23\r\n"
                                   "\r\n"
                                   "[HKEY_CURRENT_USER\\Software\\Zarvo Desktop]\r\n"
                                   "@=\"(Default)\"\r\n"
                                   "\"SubDir\"=dword:00000001\r\n"
                                   "\"Version\"=dword:00012300\r\n"
                                   "\r\n"
                                   "[HKEY_CURRENT_USER\\Software\\Zarvo Desktop\\Dirs]\r\n"
                                   "@=\"(Default)\"\r\n"
                                   "\"0\"=\"C:\\\\Pictures\"\r\n"
                                   "\"Count\"=dword:00000001\r\n");
    // A successful export shows no message box.
    EXPECT_TRUE(ui.Boxes().empty());
}

// Cyrillic and é in a plain string force the UTF-16 form and still print as quoted text. The
// string holding CRLF prints as hex(1) bytes 74,00 … 73,00 plus its 00,00 terminator.
TEST_F(RegExportWriterTest, TreeWithTextBeyondAsciiInTheUtf16Form) {
    const WString folder = u"C:\\\u0424\u043e\u0442\u043e\\caf\u00e9";
    Set(Settings, u"Sort", regtype::Dword, EncodeDword(0));
    Set(u"Software\\Zarvo Desktop\\Dirs", u"0", regtype::Sz, EncodeString(folder));
    Set(u"Software\\Zarvo Desktop\\Dirs", u"1", regtype::Sz, EncodeString(u"two\r\nlines"));

    EXPECT_EQ(writer.FormForKeyTree(hkey::CurrentUser, Settings), RegFileEncoding::Utf16);
    ASSERT_TRUE(WriteTree(RegFileEncoding::Utf16));
    EXPECT_EQ(Contents("out.reg"),
              Utf16LeFile(u"Windows Registry Editor Version 5.00\r\n"
                          u";;Registry Settings by Zarvo Desktop v1.23\r\n"
                          u"\r\n"
                          u"[HKEY_CURRENT_USER\\Software\\Zarvo Desktop]\r\n"
                          u"\"Sort\"=dword:00000000\r\n"
                          u"\r\n"
                          u"[HKEY_CURRENT_USER\\Software\\Zarvo Desktop\\Dirs]\r\n"
                          u"\"0\"=\"C:\\\\\u0424\u043e\u0442\u043e\\\\caf\u00e9\"\r\n"
                          u"\"1\"=hex(1):74,00,77,00,6f,00,0d,00,0a,00,6c,00,69,00,6e,00,65,00,73,00,00,00,\r\n"));
}

// The UTF-16 form is chosen by non-ASCII text, 0x7f included, in a string, a value name or a key
// name; by an ExpandSz or MultiSz; or by a string with a line break. Binary bytes above 0x7f do
// not count, since they print as hex.
TEST_F(RegExportWriterTest, WhatDecidesTheForm) {
    struct Case {
        const char* what;
        const char16_t* key;
        const char16_t* name;
        std::uint32_t type;
        Bytes data;
        RegFileEncoding form;
    };
    const Case cases[] = {
        {"ascii string", Settings, u"a", regtype::Sz, EncodeString(u"x ~"), RegFileEncoding::EightBit},
        {"binary beyond ascii", Settings, u"a", regtype::Binary, {0xff, 0x80}, RegFileEncoding::EightBit},
        {"e acute in a string", Settings, u"a", regtype::Sz, EncodeString(u"\u00e9"), RegFileEncoding::Utf16},
        {"delete character", Settings, u"a", regtype::Sz, EncodeString(u"\x7f"), RegFileEncoding::Utf16},
        {"e acute in a value name", Settings, u"\u00e9", regtype::Dword, EncodeDword(1), RegFileEncoding::Utf16},
        {"cyrillic key name", u"Software\\Zarvo Desktop\\\u0414", u"a", regtype::Dword, EncodeDword(1),
         RegFileEncoding::Utf16},
        {"expand string", Settings, u"a", regtype::ExpandSz, EncodeString(u"%HOME%"), RegFileEncoding::Utf16},
        {"multi string", Settings, u"a", regtype::MultiSz, {0x61, 0, 0, 0, 0, 0}, RegFileEncoding::Utf16},
        {"string with a line break", Settings, u"a", regtype::Sz, EncodeString(u"a\nb"), RegFileEncoding::Utf16},
    };
    for (const auto& c : cases) {
        // Clears the tree so each case's single value alone decides the form.
        DeleteTree(hkey::CurrentUser, Settings);
        Set(c.key, c.name, c.type, c.data);
        EXPECT_EQ(writer.FormForKeyTree(hkey::CurrentUser, Settings), c.form) << c.what;
    }
}

// Quotes and backslashes in value names are escaped as in data. Subkeys are written depth-first,
// so a\deep comes before its sibling b. The empty key b still gets its bracket line.
TEST_F(RegExportWriterTest, NamesAreEscapedAndSubKeysFollowTheirParentsInOrder) {
    Set(Settings, u"say \"hi\" \\ bye", regtype::Sz, EncodeString(u"v"));
    Set(u"Software\\Zarvo Desktop\\a", u"v", regtype::Dword, EncodeDword(1));
    Set(u"Software\\Zarvo Desktop\\a\\deep", u"v", regtype::Dword, EncodeDword(2));
    CreateKey(u"Software\\Zarvo Desktop\\b");

    ASSERT_TRUE(WriteTree(RegFileEncoding::EightBit));
    EXPECT_EQ(Contents("out.reg"), "Windows Registry Editor Version 5.00\r\n"
                                   ";;Registry Settings by Zarvo Desktop v1.23\r\n"
                                   "\r\n"
                                   "[HKEY_CURRENT_USER\\Software\\Zarvo Desktop]\r\n"
                                   "\"say \\\"hi\\\" \\\\ bye\"=\"v\"\r\n"
                                   "\r\n"
                                   "[HKEY_CURRENT_USER\\Software\\Zarvo Desktop\\a]\r\n"
                                   "\"v\"=dword:00000001\r\n"
                                   "\r\n"
                                   "[HKEY_CURRENT_USER\\Software\\Zarvo Desktop\\a\\deep]\r\n"
                                   "\"v\"=dword:00000002\r\n"
                                   "\r\n"
                                   "[HKEY_CURRENT_USER\\Software\\Zarvo Desktop\\b]\r\n");
}

// The export stops at the first name that would break a line and returns false. The file keeps
// only what was written before that name, here the "kept" value.
TEST_F(RegExportWriterTest, NamesNoLineCanCarryLeaveTheFileAndFailTheExport) {
    Set(Settings, u"kept", regtype::Dword, EncodeDword(1));
    Set(Settings, u"line\nbreak", regtype::Dword, EncodeDword(2));
    Set(u"Software\\Zarvo Desktop\\bad\nkey]\r\n[HKEY_CURRENT_USER\\Evil", u"x", regtype::Dword, EncodeDword(3));
    // Some registries reject control characters in names; the test then cannot build its data.
    if (!reg.HasValue(Settings, u"line\nbreak")) {
        GTEST_SKIP() << "this registry keeps control characters out of names";
    }

    EXPECT_FALSE(WriteTree(RegFileEncoding::EightBit));
    EXPECT_EQ(Contents("out.reg"), "Windows Registry Editor Version 5.00\r\n"
                                   ";;Registry Settings by Zarvo Desktop v1.23\r\n"
                                   "\r\n"
                                   "[HKEY_CURRENT_USER\\Software\\Zarvo Desktop]\r\n"
                                   "\"kept\"=dword:00000001\r\n");
}

// Up to 100 levels below the start key are written; 0x64 is the deepest value, 100.
TEST_F(RegExportWriterTest, WalkHoldsOneHundredLevelsBelowTheStartKey) {
    WString path = Settings;
    for (int depth = 1; depth <= 100; ++depth) {
        path += u"\\k";
    }
    Set(path, u"deepest", regtype::Dword, EncodeDword(100));
    ASSERT_TRUE(WriteTree(RegFileEncoding::EightBit, "hundred.reg"));
    const std::string hundred = Contents("hundred.reg");
    EXPECT_NE(hundred.find("\\k]\r\n\"deepest\"=dword:00000064\r\n"), std::string::npos);

    // A 101st level fails the export, yet the file holds exactly what the 100-level export wrote.
    Set(path + u"\\k", u"too deep", regtype::Dword, EncodeDword(101));
    EXPECT_FALSE(WriteTree(RegFileEncoding::EightBit, "deeper.reg"));
    // Everything down to the hundredth level is still there.
    EXPECT_EQ(Contents("deeper.reg"), hundred);
}

// Failures found before the file is opened leave it untouched and show no box. The cases are a
// missing start key, the unnamed root 0x80000007, and a missing key for a single value.
TEST_F(RegExportWriterTest, FailuresBeforeWritingLeaveTheFileAlone) {
    { std::ofstream(reg.dir() / "out.reg") << "keep"; }
    // No settings key at all.
    EXPECT_FALSE(WriteTree(RegFileEncoding::EightBit));
    Set(Settings, u"a", regtype::Dword, EncodeDword(1));
    EXPECT_FALSE(writer.WriteKeyTree(0x80000007u, Settings, File("out.reg"), false, Header));
    EXPECT_FALSE(writer.WriteSingleValue(0x80000007u, Settings, u"a", File("out.reg"), false, Header));
    EXPECT_FALSE(
        writer.WriteSingleValue(hkey::CurrentUser, u"Software\\Missing", u"a", File("out.reg"), false, Header));
    EXPECT_EQ(Contents("out.reg"), "keep");
    EXPECT_TRUE(ui.Boxes().empty());
}

// Failing to create the file shows one box per call, with no owner window and the OK button, for
// both write methods. The missing parent folder is not created.
TEST_F(RegExportWriterTest, FileThatCannotBeCreatedIsReportedWithoutOwner) {
    Set(Settings, u"a", regtype::Dword, EncodeDword(1));
    EXPECT_FALSE(writer.WriteKeyTree(hkey::CurrentUser, Settings, File("no-such-folder/out.reg"), false, Header));
    EXPECT_FALSE(
        writer.WriteSingleValue(hkey::CurrentUser, Settings, u"a", File("no-such-folder/out.reg"), true, Header));
    const auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.text, u"Error while creating the file");
        EXPECT_EQ(box.caption, u"Zarvo Desktop");
        EXPECT_EQ(box.flags, mb::Ok);
    }
    EXPECT_FALSE(std::filesystem::exists(reg.dir() / "no-such-folder"));
}

// The value name matches without regard to case and is written with the spelling stored in the
// registry. The same-named value in the Dirs subkey is not included.
TEST_F(RegExportWriterTest, SingleValueMatchesItsNameInAnyCaseAndSkipsSubKeys) {
    Set(Settings, u"Other", regtype::Dword, EncodeDword(1));
    Set(Settings, u"zarvo DESKTOP", regtype::Sz, EncodeString(u"\"C:\\z.exe\" /s"));
    Set(u"Software\\Zarvo Desktop\\Dirs", u"Zarvo Desktop", regtype::Dword, EncodeDword(2));

    // Appending to a file that does not exist yet creates it, without the header.
    ASSERT_TRUE(writer.WriteSingleValue(hkey::CurrentUser, Settings, u"Zarvo Desktop", File("run.reg"), true,
                                        u"Windows Registry Editor Version 5.00\n\n"));
    // Appending to a missing file writes no header, so the file starts with the blank line before
    // the bracket.
    EXPECT_EQ(Contents("run.reg"), "\r\n"
                                   "[HKEY_CURRENT_USER\\Software\\Zarvo Desktop]\r\n"
                                   "\"zarvo DESKTOP\"=\"\\\"C:\\\\z.exe\\\" /s\"\r\n");

    // Without the value: the bracket line alone.
    ASSERT_TRUE(writer.WriteSingleValue(hkey::CurrentUser, Settings, u"Missing", File("none.reg"), false, u"H\n"));
    // When the value is not found, the call still succeeds. It writes the header with "\n" turned
    // into CRLF, then the bracket line with no values.
    EXPECT_EQ(Contents("none.reg"), "H\r\n\r\n[HKEY_CURRENT_USER\\Software\\Zarvo Desktop]\r\n");
}

// Appending writes in the form the existing UTF-16 file already has and skips the header. Each
// appended section begins with its blank line.
TEST_F(RegExportWriterTest, AppendingKeepsTheFileAndItsForm) {
    Set(Settings, u"a", regtype::Sz, EncodeString(u"\u00e9"));
    ASSERT_TRUE(WriteTree(RegFileEncoding::Utf16));
    ASSERT_TRUE(writer.WriteSingleValue(hkey::CurrentUser, Settings, u"a", File("out.reg"), true, Header));
    const WString section = u"\r\n[HKEY_CURRENT_USER\\Software\\Zarvo Desktop]\r\n\"a\"=\"\u00e9\"\r\n";
    EXPECT_EQ(Contents("out.reg"), Utf16LeFile(u"Windows Registry Editor Version 5.00\r\n"
                                               u";;Registry Settings by Zarvo Desktop v1.23\r\n" +
                                               section + section));

    // Writing the tree again replaces the file.
    ASSERT_TRUE(WriteTree(RegFileEncoding::Utf16));
    EXPECT_EQ(Contents("out.reg"), Utf16LeFile(u"Windows Registry Editor Version 5.00\r\n"
                                               u";;Registry Settings by Zarvo Desktop v1.23\r\n" +
                                               section));
}

// Forcing the eight-bit form on a tree that needs UTF-16 fails the export. This holds both for
// Cyrillic text and for an ExpandSz, which needs UTF-16 even when its text is ASCII.
TEST_F(RegExportWriterTest, EightBitFileThatMeetsWiderTextReportsFailure) {
    // The form is chosen from the registry before writing; should the registry
    // change in between, the export says it failed instead of losing text.
    Set(Settings, u"a", regtype::Sz, EncodeString(u"\u0416"));
    EXPECT_FALSE(WriteTree(RegFileEncoding::EightBit));
    Set(Settings, u"a", regtype::ExpandSz, EncodeString(u"x"));
    EXPECT_FALSE(WriteTree(RegFileEncoding::EightBit));
}

} // namespace
} // namespace zarvo

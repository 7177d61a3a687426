/*
 * Checks RegFileFormat's text form on trees built in memory with FindOrCreate and SetValue.
 * Serialising then parsing must give back every odd value and key unchanged. The written text must
 * match regedit's forms exactly, and long byte lists must wrap at fixed columns. Input as regedit
 * and editors leave it must parse: CRLF, a byte-order mark, comments, continuations and UTF-16LE.
 * Anything that cannot be read whole must make Parse fail outright rather than give a partial
 * tree.
 */
#include "platform/linux/settings/RegFileFormat.h"
#include "host/FileBytes.h"
#include "settings/RegData.h"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

// Lays UTF-16 units out little-endian, low byte first, with no terminating zero added, so a test
// can build string data with or without terminators exactly as it wants; u"ab" gives 61 00 62 00.
std::vector<std::uint8_t> Units(std::u16string_view units) {
    std::vector<std::uint8_t> bytes;
    for (char16_t unit : units) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

// Every kind of value the settings file must give back byte for byte.
std::vector<RegValue> OddValues() {
    // Bytes are i*7 truncated to 8 bits, so the sequence wraps past 255 (i = 37 gives 259, stored
    // as 3). The 100 bytes span several wrapped lines.
    std::vector<std::uint8_t> long_binary(100);
    for (std::size_t i = 0; i < long_binary.size(); ++i) {
        long_binary[i] = static_cast<std::uint8_t>(i * 7);
    }
    // Malformed string data (no terminator, odd length, no bytes, inner zeros, lone surrogates),
    // dwords of the wrong length, rare and unknown types, and names needing escapes must all
    // survive the text form unchanged.
    return {
        {u"", regtype::Sz, EncodeString(u"(Default)")},
        {u"plain", regtype::Sz, EncodeString(u"C:\\Pictures\\\"quoted\" ; = [x]")},
        {u"empty", regtype::Sz, EncodeString(u"")},
        {u"unicode", regtype::Sz, EncodeString(u"\u00e9\u043a\u4e2d\U0001F600")},
        {u"no terminator", regtype::Sz, Units(u"abc")},
        {u"odd length", regtype::Sz, {0x61, 0x00, 0x62}},
        {u"no bytes", regtype::Sz, {}},
        {u"inner zero", regtype::Sz, Units(std::u16string_view(u"a\0b\0", 4))},
        {u"two zeros", regtype::Sz, Units(std::u16string_view(u"a\0\0", 3))},
        {u"line break", regtype::Sz, EncodeString(u"one\ntwo\r\nthree")},
        {u"tab", regtype::Sz, EncodeString(u"a\tb")},
        {u"lone high", regtype::Sz, EncodeString(u"a\xD800z")},
        {u"lone low", regtype::Sz, EncodeString(u"a\xDC80z")},
        {u"high at end", regtype::Sz, EncodeString(u"a\xD83D")},
        {u"dword", regtype::Dword, EncodeDword(0xDEADBEEF)},
        {u"short dword", regtype::Dword, {1, 2, 3}},
        {u"long dword", regtype::Dword, {1, 2, 3, 4, 5}},
        {u"empty dword", regtype::Dword, {}},
        {u"expand", regtype::ExpandSz, EncodeString(u"%HOME%\\x")},
        {u"multi", regtype::MultiSz, Units(std::u16string_view(u"a\0b\0\0", 5))},
        {u"binary", regtype::Binary, long_binary},
        {u"empty binary", regtype::Binary, {}},
        {u"none", regtype::None, {0xFF}},
        {u"qword", regtype::Qword, {1, 2, 3, 4, 5, 6, 7, 8}},
        {u"big type", 0x12345678u, {9}},
        {u"name with \"quotes\" and \\ = ]", regtype::Dword, EncodeDword(1)},
        {u"Mixed Case \u00c9", regtype::Dword, EncodeDword(2)},
    };
}

// The parsed tree must equal the built one and serialise to the same text again, so the writer's
// output is a fixed point of parse-then-write.
TEST(RegFileFormat, EveryValueAndKeyComesBackExactly) {
    RegFileTree tree;
    RegFileKey& settings = tree.FindOrCreate(u"HKEY_CURRENT_USER", {u"Software", u"Zarvo Desktop"});
    for (const RegValue& value : OddValues()) {
        settings.SetValue(value.name, value.type, value.data);
    }
    tree.FindOrCreate(u"HKEY_CURRENT_USER", {u"Software", u"Zarvo Desktop", u"Dirs"})
        .SetValue(u"0", regtype::Sz, EncodeString(u"/home/me/My Pictures"));
    // A key with no values must still come back, as must key names holding ], ;, = and quotes.
    tree.FindOrCreate(u"HKEY_CURRENT_USER", {u"Software", u"Empty Key"});
    tree.FindOrCreate(u"HKEY_CURRENT_USER", {u"Software", u"odd ] name; x=y", u"\u00e9 and \"q\""});
    tree.FindOrCreate(u"HKEY_LOCAL_MACHINE", {u"Other Root"});
    // An empty path puts the value directly on the root key.
    tree.FindOrCreate(u"HKEY_USERS", {}).SetValue(u"at the root", regtype::Dword, EncodeDword(3));

    const std::string text = RegFileFormat::Serialise(tree);
    const auto parsed = RegFileFormat::Parse(text);
    // The text goes into the failure message so a failed parse shows what was written.
    ASSERT_TRUE(parsed) << text;
    EXPECT_TRUE(*parsed == tree) << text;
    EXPECT_EQ(RegFileFormat::Serialise(*parsed), text);
}

// Pins the exact text: header, a blank line before each section, @ for the empty name, dwords as
// eight lower-case hex digits, and hex(n) for data that has no quoted or dword form.
TEST(RegFileFormat, WritesTheFormsRegeditWrites) {
    RegFileTree tree;
    RegFileKey& key = tree.FindOrCreate(u"HKEY_CURRENT_USER", {u"Software", u"Zarvo Desktop"});
    key.SetValue(u"", regtype::Sz, EncodeString(u"(Default)"));
    key.SetValue(u"x", regtype::Sz, EncodeString(u"C:\\a\\\"b\""));
    // 31 is written as dword:0000001f.
    key.SetValue(u"Minutes", regtype::Dword, EncodeDword(31));
    key.SetValue(u"bin", regtype::Binary, {0x00, 0xAB});
    key.SetValue(u"exp", regtype::ExpandSz, EncodeString(u"ab"));
    // A line break has no quoted form in this format, so this string falls back to hex(1) with its
    // terminator bytes.
    key.SetValue(u"ctl", regtype::Sz, EncodeString(u"\n"));
    // Empty Qword data is written as hex(b): with nothing after the colon.
    key.SetValue(u"q", regtype::Qword, {});
    // DEL is no text of a quoted string; the C1 controls are, in this file.
    key.SetValue(u"del", regtype::Sz, EncodeString(u"a\u007f"));
    key.SetValue(u"c1", regtype::Sz, EncodeString(u"a\u009f"));
    // Software gets its own empty section before Zarvo Desktop, because FindOrCreate makes every
    // key on the path.
    EXPECT_EQ(RegFileFormat::Serialise(tree), "Windows Registry Editor Version 5.00\n"
                                              "\n"
                                              "[HKEY_CURRENT_USER\\Software]\n"
                                              "\n"
                                              "[HKEY_CURRENT_USER\\Software\\Zarvo Desktop]\n"
                                              "@=\"(Default)\"\n"
                                              "\"x\"=\"C:\\\\a\\\\\\\"b\\\"\"\n"
                                              "\"Minutes\"=dword:0000001f\n"
                                              "\"bin\"=hex:00,ab\n"
                                              "\"exp\"=hex(2):61,00,62,00,00,00\n"
                                              "\"ctl\"=hex(1):0a,00,00,00\n"
                                              "\"q\"=hex(b):\n"
                                              "\"del\"=hex(1):61,00,7f,00,00,00\n"
                                              "\"c1\"=\"a\xC2\x9F\"\n");
}

// A line of a byte list ends before a byte would take it past 76 columns,
// counted in the file's bytes: the name's UTF-8 form counts, not its UTF-16 units.
TEST(RegFileFormat, ByteListsWrapBeforeColumn76) {
    // The prefix is 13 bytes: two quotes, six bytes of name and =hex:. 21 bytes of three columns
    // each bring the line to 76, so byte 0x15 starts the next line. Were the name counted as three
    // UTF-16 units, the prefix would be 10 and 22 bytes would fit. Continuation lines hold 24
    // bytes (2 + 72 = 74; a 25th would reach 77), leaving 5 bytes for the last line.
    RegFileTree tree;
    std::vector<std::uint8_t> bytes(50);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    tree.FindOrCreate(u"HKEY_CURRENT_USER", {u"K"}).SetValue(u"\u00e9\u00e9\u00e9", regtype::Binary, bytes);
    EXPECT_EQ(RegFileFormat::Serialise(tree),
              "Windows Registry Editor Version 5.00\n"
              "\n"
              "[HKEY_CURRENT_USER\\K]\n"
              "\"\xC3\xA9\xC3\xA9\xC3\xA9\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,\\\n"
              "  15,16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,\\\n"
              "  2d,2e,2f,30,31\n");
}

// Each line, continuation backslash included, must stay within 80 bytes. The 200 bytes need
// several continuation lines, and parsing must join them back into the same 200 bytes.
TEST(RegFileFormat, LongByteListsWrapAndReadBack) {
    RegFileTree tree;
    RegFileKey& key = tree.FindOrCreate(u"HKEY_CURRENT_USER", {u"K"});
    key.SetValue(u"b", regtype::Binary, std::vector<std::uint8_t>(200, 0x5A));
    const std::string text = RegFileFormat::Serialise(tree);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        EXPECT_LE(end - start, 80u);
        start = end + 1;
    }
    const auto parsed = RegFileFormat::Parse(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->Find(u"HKEY_CURRENT_USER", {u"K"})->FindValue(u"b")->data, std::vector<std::uint8_t>(200, 0x5A));
}

// A second section spelling the same key in other case must merge into the first rather than add a
// key. dword:1F with fewer than eight digits and upper-case hex must be accepted.
TEST(RegFileFormat, ReadsWhatRegeditAndEditorsLeave) {
    // CRLF line ends, a byte-order mark, comments, blank lines, indented
    // continuation lines, upper-case digits, short dwords and a repeated section.
    const std::string text = "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
                             "; a comment\r\n"
                             "\r\n"
                             "[HKEY_CURRENT_USER\\Software\\A]\r\n"
                             "\"v\"=hex(7):61,00,\\\r\n"
                             "  00,00\r\n"
                             "\"d\"=dword:1F\r\n"
                             "\"s\"=\"x\"\r\n"
                             "\r\n"
                             "[HKEY_CURRENT_USER\\software\\a]\r\n"
                             "\"S\"=\"y\"\r\n";
    const auto parsed = RegFileFormat::Parse(text);
    ASSERT_TRUE(parsed);
    const RegFileKey* key = parsed->Find(u"HKEY_CURRENT_USER", {u"Software", u"A"});
    ASSERT_NE(key, nullptr);
    // Three, not four: names match without regard to case, so the second section's S replaces the
    // data of s.
    ASSERT_EQ(key->values.size(), 3u);
    // hex(7) reads as MultiSz, and the continuation line supplies its last two bytes.
    EXPECT_EQ(key->values[0].type, regtype::MultiSz);
    EXPECT_EQ(key->values[0].data, (std::vector<std::uint8_t>{0x61, 0, 0, 0}));
    EXPECT_EQ(key->values[1].data, EncodeDword(0x1F));
    EXPECT_EQ(key->values[2].name, u"s"); // the first spelling stays
    EXPECT_EQ(key->values[2].data, EncodeString(u"y"));
}

// regedit on Windows writes UTF-16LE with a byte-order mark and CR LF.
TEST(RegFileFormat, ReadsUtf16LeWithItsByteOrderMark) {
    // The serialised UTF-8 text is given CR LF line ends and re-encoded as UTF-16LE with its mark.
    // It must parse to the very same tree.
    RegFileTree tree;
    RegFileKey& settings = tree.FindOrCreate(u"HKEY_CURRENT_USER", {u"Software", u"Zarvo Desktop"});
    for (const RegValue& value : OddValues()) {
        settings.SetValue(value.name, value.type, value.data);
    }
    std::string text;
    for (const char c : RegFileFormat::Serialise(tree)) {
        text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    const auto parsed = RegFileFormat::Parse(test::Utf16LeFile(FromUtf8(text)));
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(*parsed == tree);
}

// Each case must make Parse fail as a whole. The cases are a missing or wrong header, roots it
// does not know, deletion syntax, malformed sections, values, escapes and byte lists, and
// continuations that dangle. Broken UTF-16LE and a final line without its line break must fail
// too.
TEST(RegFileFormat, RefusesWhatItCannotReadWhole) {
    const std::string header = "Windows Registry Editor Version 5.00\n";
    const std::string section = "[HKEY_CURRENT_USER\\K]\n";
    // why is a label shown in the failure message of its case.
    const struct {
        const char* why;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"no header", section},
        {"other header", "REGEDIT4\n" + section},
        {"value before any section", header + "\"v\"=dword:00000001\n"},
        {"unknown root", header + "[HKEY_NOWHERE\\K]\n"},
        {"abbreviated root", header + "[HKCU\\K]\n"},
        {"empty key name", header + "[HKEY_CURRENT_USER\\\\K]\n"},
        {"trailing backslash", header + "[HKEY_CURRENT_USER\\K\\]\n"},
        {"key deletion", header + "[-HKEY_CURRENT_USER\\K]\n"},
        {"unclosed section", header + "[HKEY_CURRENT_USER\\K\n"},
        {"value deletion", header + section + "\"v\"=-\n"},
        {"dword too long", header + section + "\"v\"=dword:123456789\n"},
        {"dword not hex", header + section + "\"v\"=dword:xyz\n"},
        {"empty dword", header + section + "\"v\"=dword:\n"},
        {"unclosed string", header + section + "\"v\"=\"abc\n"},
        {"unknown escape", header + section + "\"v\"=\"a\\nb\"\n"},
        {"text after string", header + section + "\"v\"=\"a\" b\n"},
        {"unclosed name", header + section + "\"v=dword:00000001\n"},
        {"no equals sign", header + section + "\"v\" dword:00000001\n"},
        {"bad byte", header + section + "\"v\"=hex:0g\n"},
        {"three digit byte", header + section + "\"v\"=hex:123\n"},
        {"bad type", header + section + "\"v\"=hex(zz):00\n"},
        {"unknown data form", header + section + "\"v\"=qword:00\n"},
        {"continuation at the end", header + section + "\"v\"=hex:00,\\\n"},
        {"continuation onto a blank line", header + section + "\"v\"=hex:00,\\\n\n"},
        {"continuation onto a section", header + section + "\"v\"=hex:00,\\\n" + section},
        {"byte list ending in a comma", header + section + "\"v\"=hex:00,01,\n"},
        {"UTF-16LE with an odd byte", test::Utf16LeFile(FromUtf8(header + section)) + "x"},
        {"UTF-16LE with a lone surrogate",
         test::Utf16LeFile(FromUtf8(header + section + "\"v\"=\"") + u"\xD800" + FromUtf8("\"\n"))},
        {"UTF-16LE without its byte-order mark", test::Utf16LeFile(FromUtf8(header + section)).substr(2)},
        {"last line without its line break", header + section + "\"v\"=dword:00"},
        {"header alone without its line break", std::string(RegFileFormat::kHeader)},
    };
    for (const auto& c : cases) {
        // A failed parse is falsy.
        EXPECT_FALSE(RegFileFormat::Parse(c.text)) << c.why;
    }
}

} // namespace
} // namespace zarvo

/*
 * Checks the hex helpers: single digits converted both ways for narrow and UTF-16 characters,
 * whole-text parsing into a 32-bit value with an optional digit limit, and appending a value to a
 * string padded on the left to a minimum digit count.
 */
#include "common/Hex.h"

#include <gtest/gtest.h>

#include <string>

namespace zarvo {
namespace {

TEST(Hex, DigitsBothWays) {
    const std::string lower = "0123456789abcdef";
    const std::string upper = "0123456789ABCDEF";
    for (unsigned value = 0; value < 16; ++value) {
        EXPECT_EQ(HexDigit(value), lower[value]);
        EXPECT_EQ(UpperHexDigit(value), upper[value]);
        EXPECT_EQ(HexValue(lower[value]), static_cast<int>(value));
        EXPECT_EQ(HexValue(upper[value]), static_cast<int>(value));
        EXPECT_EQ(HexValue(static_cast<char16_t>(upper[value])), static_cast<int>(value));
    }
    EXPECT_EQ(HexDigit(0x1Fu), 'f'); // only the low four bits count
    // Each of these sits just outside a digit range ('/' before '0', ':' after '9', '@' and '`'
    // before the letters, 'G' and 'g' after 'F' and 'f'), plus a space, a zero and a byte with its
    // high bit set.
    for (const char notDigit : {'/', ':', '@', 'G', '`', 'g', ' ', '\0', '\xC3'}) {
        EXPECT_EQ(HexValue(notDigit), -1) << static_cast<int>(notDigit);
    }
    EXPECT_EQ(HexValue(u'\uFF10'), -1); // a full-width zero is no digit
}

TEST(Hex, ParseTakesOnlyAWholeNumber) {
    // Up to eight digits fit 32 bits, so "00000001" passes and nine digits fail even when small; a
    // sign, prefix, space or empty text rejects the whole text.
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"0", 0u},
        {"1F", 0x1Fu},
        {"ffffffff", 0xFFFFFFFFu},
        {"00000001", 1u},
        {"", std::nullopt},
        {"123456789", std::nullopt},
        {"1g", std::nullopt},
        {" 1", std::nullopt},
        {"-1", std::nullopt},
        {"0x1", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(ParseHex(text), value) << text;
    }
    // The second argument caps the digit count: "abcd" fits four, "abcde" does not.
    EXPECT_EQ(ParseHex("abcd", 4), 0xABCDu);
    EXPECT_FALSE(ParseHex("abcde", 4));
}

TEST(Hex, AppendPadsToTheLeastDigits) {
    const struct {
        std::uint32_t value;
        int minDigits;
        const char* text;
    } cases[] = {
        {0, 1, "0"},           {0, 2, "00"},
        {0xA, 1, "a"},         {0x10, 1, "10"},
        {0x7F, 4, "007f"},     {0xDEADBEEF, 1, "deadbeef"},
        {0x1F, 8, "0000001f"}, {0xFFFFFFFF, 10, "00ffffffff"},
    };
    // Padding never cuts: 0xDEADBEEF with one digit asked still gives eight, and 0xFFFFFFFF with
    // ten gives two zeros before its eight.
    for (const auto& c : cases) {
        // Starting from "x" shows that the value is appended after what is there; the UTF-16
        // result must equal the narrow one without that "x".
        std::string narrow = "x";
        AppendHex(narrow, c.value, c.minDigits);
        EXPECT_EQ(narrow, std::string("x") + c.text);
        std::u16string wide;
        AppendHex(wide, c.value, c.minDigits);
        EXPECT_EQ(wide, std::u16string(narrow.begin() + 1, narrow.end()));
    }
}

} // namespace
} // namespace zarvo

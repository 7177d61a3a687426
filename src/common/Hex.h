#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zarvo {

// The digit of the low four bits of `value`: lower case, as registry files and
// escapes write them; upper case where a format asks for it (percent-encoding).
constexpr char HexDigit(unsigned value) {
    return "0123456789abcdef"[value & 0xFu];
}
constexpr char UpperHexDigit(unsigned value) {
    return "0123456789ABCDEF"[value & 0xFu];
}

// 0 to 15 for a hex digit of either case; -1 for any other character.
constexpr int HexValue(char32_t c) {
    if (c >= U'0' && c <= U'9') {
        return static_cast<int>(c - U'0');
    }
    if (c >= U'a' && c <= U'f') {
        return static_cast<int>(c - U'a') + 10;
    }
    if (c >= U'A' && c <= U'F') {
        return static_cast<int>(c - U'A') + 10;
    }
    return -1;
}
constexpr int HexValue(char c) {
    return HexValue(static_cast<char32_t>(static_cast<unsigned char>(c)));
}
constexpr int HexValue(char16_t c) {
    return HexValue(static_cast<char32_t>(c));
}

// A whole text of 1 to maxDigits (at most 8) hex digits; nothing for anything else.
std::optional<std::uint32_t> ParseHex(std::string_view digits, std::size_t maxDigits = 8);

// Appends `value` in lower-case hex, with leading zeros up to minDigits.
template <class String> void AppendHex(String& out, std::uint32_t value, int minDigits = 1) {
    int digits = 1;
    while (digits < 8 && (value >> (4 * digits)) != 0) {
        ++digits;
    }
    for (int i = minDigits > digits ? minDigits : digits; i > 0; --i) {
        out.push_back(static_cast<typename String::value_type>(i > 8 ? '0' : HexDigit(value >> (4 * (i - 1)))));
    }
}

} // namespace zarvo

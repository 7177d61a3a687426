/*
 * Turns strings and DWORDs into the little-endian byte vectors the registry layer stores, and back
 * again.
 */
#include "settings/RegData.h"

namespace zarvo {

std::vector<std::uint8_t> EncodeString(WStringView text) {
    std::vector<std::uint8_t> bytes;
    // Two bytes per unit plus two for the terminator: "ab" gives 61 00 62 00 00 00.
    bytes.reserve((text.size() + 1) * 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::vector<std::uint8_t> EncodeDword(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

WString DecodeUtf16(const std::vector<std::uint8_t>& data) {
    WString text;
    text.reserve(data.size() / 2);
    // `i + 1 < size` stops before a lone last byte, so 5 bytes give 2 units.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    return text;
}

std::optional<std::uint32_t> DecodeDword(const std::vector<std::uint8_t>& data) {
    // Any other length is no DWORD, including the 8 bytes of a QWORD.
    if (data.size() != 4) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
           (static_cast<std::uint32_t>(data[2]) << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
}

} // namespace zarvo

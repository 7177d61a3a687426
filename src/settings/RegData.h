#pragma once

#include "common/Text.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zarvo {

// Registry data as Windows stores it: strings as UTF-16LE with their
// terminating zero, DWORDs as 4 little-endian bytes.
std::vector<std::uint8_t> EncodeString(WStringView text);
std::vector<std::uint8_t> EncodeDword(std::uint32_t value);
// The UTF-16 units of the bytes (an odd last byte is dropped); no terminator handling.
WString DecodeUtf16(const std::vector<std::uint8_t>& data);
std::optional<std::uint32_t> DecodeDword(const std::vector<std::uint8_t>& data);

} // namespace zarvo

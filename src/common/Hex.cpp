/*
 * Parses a whole text of hex digits into a 32-bit number.
 */
#include "common/Hex.h"

namespace zarvo {

std::optional<std::uint32_t> ParseHex(std::string_view digits, std::size_t maxDigits) {
    // Eight digits fill 32 bits, so the shifts below never lose a digit; "1ff" with maxDigits 2
    // gives nothing.
    if (digits.empty() || digits.size() > maxDigits || digits.size() > 8) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : digits) {
        const int digit = HexValue(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
}

} // namespace zarvo

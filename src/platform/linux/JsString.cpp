#include "platform/linux/JsString.h"

#include "common/Hex.h"

#include <cstdint>

namespace zarvo {

namespace {

// Always writes four hex digits of the low 16 bits.
void AppendUnit(std::string& out, std::uint32_t unit) {
    out += "\\u";
    AppendHex(out, unit & 0xFFFF, 4);
}

// Decodes one UTF-8 sequence at text[i]; a byte that does not start a valid
// sequence becomes U+FFFD, so the literal stays well formed.
std::uint32_t NextCode(std::string_view text, size_t& i) {
    const auto b0 = static_cast<unsigned char>(text[i++]);
    int extra = 0;
    std::uint32_t code = 0;
    if (b0 < 0x80) {
        return b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1;
        code = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2;
        code = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3;
        code = b0 & 0x07;
    } else {
        return 0xFFFD;
    }
    // A sequence cut short by the end of the text becomes U+FFFD and consumes only its lead byte.
    // The bytes after it are then read again on their own.
    if (i + static_cast<size_t>(extra) > text.size()) {
        return 0xFFFD;
    }
    for (int k = 0; k < extra; ++k) {
        const auto b = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            return 0xFFFD;
        }
        code = (code << 6) | (b & 0x3F);
    }
    // This rejects overlong forms, surrogates and values beyond U+10FFFF. For example, E0 80 80
    // decodes to 0, which is below 0x800, so it gives U+FFFD.
    static constexpr std::uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0xFFFD;
    }
    i += static_cast<size_t>(extra);
    return code;
}

} // namespace

std::string JsString::Quote(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const std::uint32_t code = NextCode(text, i);
        if (code >= 0x20 && code < 0x7F && code != '"' && code != '\\' && code != '\'') {
            out += static_cast<char>(code);
        } else if (code < 0x10000) {
            AppendUnit(out, code);
        } else {
            // Example: U+1F600 gives v = 0xF600, so the units written are 0xD83D and 0xDE00.
            const std::uint32_t v = code - 0x10000;
            AppendUnit(out, 0xD800 + (v >> 10));
            AppendUnit(out, 0xDC00 + (v & 0x3FF));
        }
    }
    out += '"';
    return out;
}

} // namespace zarvo

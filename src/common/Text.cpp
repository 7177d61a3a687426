/*
 * Converts text between UTF-8 and UTF-16, carrying each byte that is not valid UTF-8 as a lone
 * surrogate U+DC80..U+DCFF, which ToUtf8 turns back into that raw byte. EscapeControls decodes
 * through FromUtf8 so that such bytes and control characters can be rewritten as visible escapes.
 * FoldCase maps lowercase letters of a few scripts to uppercase, and CompareNoCase and
 * EqualsNoCase compare folded units numerically.
 */
#include "common/Text.h"

#include "common/Hex.h"

#include <algorithm>

namespace zarvo {

namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

void AppendEscapedByte(WString& out, unsigned char byte) {
    out.push_back(static_cast<char16_t>(0xDC00 + byte));
}

} // namespace

WString FromUtf8(std::string_view utf8) {
    WString out;
    // Each byte yields at most one unit (four bytes give a surrogate pair), so the byte count is
    // an upper bound.
    out.reserve(utf8.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        // A lead byte from 0x80 to 0xBF or from 0xF8 up matches no branch, keeps length 0, and is
        // escaped below.
        if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, minimum = 0x10000;
        }
        bool valid = length != 0 && i + length <= size;
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = IsContinuation(bytes[i + k]);
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8:
        // they are escaped byte by byte so that they round-trip.
        if (!valid || code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            AppendEscapedByte(out, lead);
            ++i;
            continue;
        }
        // Example: U+1F600 minus 0x10000 is 0xF600, giving units D83D and DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

// Example: U+1F600 takes the four-byte branch and gives F0 9F 98 80.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::string ToUtf8(WStringView text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xDC80 && code <= 0xDCFF) {
            out.push_back(static_cast<char>(code - 0xDC00)); // an escaped byte
            continue;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD; // other lone surrogates have no UTF-8 form
        }
        AppendUtf8(out, code);
    }
    return out;
}

std::string EscapeControls(std::string_view utf8) {
    const WString wide = FromUtf8(utf8);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char16_t unit = wide[i];
        const bool paired = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size();
        if (paired) {
            // Outside the Basic Multilingual Plane nothing is a control.
            out += ToUtf8(wide.substr(i, 2));
            ++i;
        } else if (unit == u'\\') {
            out += "\\\\";
        } else if (unit == u'\t') {
            out += "\\t";
        } else if (unit == u'\n') {
            out += "\\n";
        } else if (unit == u'\r') {
            out += "\\r";
        } else if (unit < 0x20 || unit == 0x7F || (unit >= 0xDC80 && unit <= 0xDCFF)) {
            // A control of ASCII, or a byte that FromUtf8 kept as a lone surrogate.
            out += "\\x";
            // Masking gives the byte of an escaped unit (U+DC9B becomes \x9B) and leaves a
            // control's own value (0x1B becomes \x1B).
            AppendHex(out, unit & 0xFFu, 2);
        } else if ((unit >= 0x80 && unit <= 0x9F) || unit == 0x2028 || unit == 0x2029) {
            out += "\\u{";
            AppendHex(out, unit);
            out += '}';
        } else {
            // The remaining units lie in the Basic Multilingual Plane and are written back
            // unchanged.
            AppendUtf8(out, unit);
        }
    }
    return out;
}

WString FromAscii(std::string_view ascii) {
    return WString(ascii.begin(), ascii.end());
}

char16_t FoldCase(char16_t c) {
    if (c < 0x80) {
        return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    }
    // Latin-1 lowercase letters sit 32 above their capitals; U+00F7 is the division sign and is
    // skipped.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
        return static_cast<char16_t>(c - 32);
    }
    // The capital of U+00FF lies outside Latin-1.
    if (c == 0xFF) {
        return 0x178;
    }
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Latin Extended-A pairs: even upper, odd lower, with a shift of one
        // between U+0139 and U+0148 and between U+0179 and U+017E.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
            // Example: U+013A, even in the shifted range, folds to U+0139.
            return (c % 2 == 0) ? static_cast<char16_t>(c - 1) : c;
        }
        return (c % 2 == 1) ? static_cast<char16_t>(c - 1) : c;
    }
    // Final sigma U+03C2 is left as it is.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) {
        return static_cast<char16_t>(c - 32); // Greek
    }
    if (c >= 0x430 && c <= 0x44F) {
        return static_cast<char16_t>(c - 32); // Cyrillic
    }
    // The Cyrillic letters U+0450..U+045F fold to U+0400..U+040F.
    if (c >= 0x450 && c <= 0x45F) {
        return static_cast<char16_t>(c - 80);
    }
    return c;
}

int CompareNoCase(WStringView a, WStringView b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = FoldCase(a[i]);
        const char16_t y = FoldCase(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    // A string that is a folded prefix of the other sorts first.
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(WStringView a, WStringView b) {
    // The size test decides unequal lengths before any folding is done.
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

WString ToDecimal(std::int64_t value) {
    return FromAscii(std::to_string(value));
}

} // namespace zarvo

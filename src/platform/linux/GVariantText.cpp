#include "platform/linux/GVariantText.h"

#include "common/Hex.h"
#include "common/Text.h"

#include <cstdint>

namespace zarvo {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

std::string GVariantText::Quote(std::string_view text) {
    std::string out = "'";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '\'' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out += HexDigit(c >> 4);
            out += HexDigit(c);
        } else {
            out += ch;
        }
    }
    out += '\'';
    return out;
}

std::optional<std::string> GVariantText::Unquote(std::string_view literal) {
    while (!literal.empty() && IsSpace(literal.front())) {
        literal.remove_prefix(1);
    }
    while (!literal.empty() && IsSpace(literal.back())) {
        literal.remove_suffix(1);
    }
    // The body needs a quote at each end, so at least two characters, with the same quote
    // character at both ends.
    if (literal.size() < 2 || (literal.front() != '\'' && literal.front() != '"') ||
        literal.back() != literal.front()) {
        return std::nullopt;
    }
    const char quote = literal.front();
    const std::string_view body = literal.substr(1, literal.size() - 2);
    std::string out;
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == quote) {
            return std::nullopt; // an unescaped quote ends the literal early
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash that is the last character of the body has nothing to escape, so the literal
        // is refused.
        if (++i >= body.size()) {
            return std::nullopt;
        }
        const char e = body[i];
        switch (e) {
        case 'a':
            out += '\a';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'v':
            out += '\v';
            break;
        case 'u':
        case 'U': {
            const size_t digits = e == 'u' ? 4 : 8;
            if (i + digits >= body.size()) {
                return std::nullopt;
            }
            const auto code = ParseHex(body.substr(i + 1, digits));
            if (!code) {
                return std::nullopt;
            }
            // Only values up to U+10FFFF, the Unicode limit, are appended as UTF-8.
            if (*code > 0x10FFFF) {
                return std::nullopt;
            }
            AppendUtf8(out, *code);
            // Skips the hex digits; the loop's ++i then moves past the last one.
            i += digits;
            break;
        }
        default:
            out += e;
            break; // \\, \', \" and any other character stand for themselves
        }
    }
    return out;
}

} // namespace zarvo

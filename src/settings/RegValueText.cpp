/*
 * Formats registry value data as the text of a .reg value line. AppendRegData picks the form. A
 * REG_SZ that RegQuotableString accepts goes between quotes, and a four-byte REG_DWORD becomes
 * dword:. Everything else, including refused strings and DWORDs of other sizes, becomes a hex byte
 * list laid out by AppendByteList. The column passed along says where the data starts, so width
 * wrapping can measure each line.
 */
#include "settings/RegValueText.h"

#include "common/Hex.h"
#include "platform/Registry.h"

namespace zarvo {

namespace {

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void AppendByteList(WString& out, const std::uint8_t* data, std::size_t count, const RegByteListLayout& layout,
                    std::size_t column) {
    // The current line's length is column + (out.size() - lineBase).
    std::size_t lineBase = out.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Each byte takes two hex digits and a comma, hence the 3. With firstLineBytes 5 and
        // bytesPerLine 8, breaks come before bytes 5, 13 and 21. In width mode, a line at 70 with
        // width 72 would reach 73, so the byte moves down.
        const bool wrap =
            i != 0 && (layout.firstLineBytes != 0
                           ? i >= layout.firstLineBytes && (i - layout.firstLineBytes) % layout.bytesPerLine == 0
                           : column + (out.size() - lineBase) + 3 > layout.width);
        if (wrap) {
            out += u"\\\n";
            out.append(layout.indent, u' ');
            // The line length now counts from the indent instead of the start column.
            lineBase = out.size();
            column = layout.indent;
        }
        AppendHex(out, data[i], 2);
        if (i + 1 < count || layout.commaAfterLast) {
            out.push_back(u',');
        }
    }
}

} // namespace

void AppendRegQuoted(WString& out, WStringView text) {
    out.push_back(u'"');
    for (const char16_t c : text) {
        if (c == u'\\' || c == u'"') {
            out.push_back(u'\\');
        }
        out.push_back(c);
    }
    out.push_back(u'"');
}

void AppendRegValueName(WString& out, WStringView name) {
    if (name.empty()) {
        out.push_back(u'@');
    } else {
        AppendRegQuoted(out, name);
    }
    out.push_back(u'=');
}

bool IsRegQuotable(WStringView text, const RegQuotingRule& rule) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x20 || unit == 0x7F || (rule.refuseC1Controls && unit >= 0x80 && unit <= 0x9F)) {
            return false;
        }
        if (!rule.needsUtf8Form) {
            continue;
        }
        if (IsHighSurrogate(unit)) {
            if (i + 1 >= text.size() || !IsLowSurrogate(text[i + 1])) {
                return false;
            }
            // The low half of a valid pair is skipped, so it is not taken for an unpaired low
            // surrogate.
            ++i;
        } else if (IsLowSurrogate(unit)) {
            return false;
        }
    }
    return true;
}

std::optional<WString> RegQuotableString(const std::uint8_t* data, std::size_t count, const RegQuotingRule& rule) {
    // An odd count, or fewer than two bytes, cannot end in a whole zero unit, so such data is
    // never quoted.
    if (count < 2 || count % 2 != 0) {
        return std::nullopt;
    }
    WString text;
    text.reserve(count / 2);
    for (std::size_t i = 0; i < count; i += 2) {
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    // A zero before the last unit is a control character, refused below.
    if (text.back() != u'\0') {
        return std::nullopt;
    }
    text.pop_back();
    if (!IsRegQuotable(text, rule)) {
        return std::nullopt;
    }
    return text;
}

RegDataForm AppendRegData(WString& out, std::uint32_t type, const std::uint8_t* data, std::size_t count,
                          const RegValueStyle& style, std::size_t column) {
    const std::size_t start = out.size();
    if (type == regtype::Sz) {
        // A refused REG_SZ does not return here. It falls through to the hex(...) byte list below,
        // under its own type number.
        if (const auto quotable = RegQuotableString(data, count, style.quoting)) {
            AppendRegQuoted(out, *quotable);
            return RegDataForm::Quoted;
        }
    } else if (type == regtype::Dword && count == 4) {
        // Only a DWORD of exactly four bytes reads back the same from the dword: form.
        out += u"dword:";
        AppendHex(out,
                  static_cast<std::uint32_t>(data[0] | (data[1] << 8) | (data[2] << 16)) |
                      (static_cast<std::uint32_t>(data[3]) << 24),
                  8);
        return RegDataForm::Dword;
    }
    if (type == regtype::Binary) {
        out += u"hex:";
    } else {
        // Registry editors read the number in hex(...) as hexadecimal: type 10
        // must be written hex(a), or it comes back as type 16.
        out += u"hex(";
        AppendHex(out, type);
        out += u"):";
    }
    // The column passed on adds what this call has written so far: "hex:" moves a column of 10 to
    // 14.
    AppendByteList(out, data, count, style.byteList, column + (out.size() - start));
    return RegDataForm::ByteList;
}

} // namespace zarvo

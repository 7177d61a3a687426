#pragma once

#include "common/Text.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zarvo {

// The value lines of a registry file ("Windows Registry Editor Version 5.00"),
// as the export and the settings file both write them: a name, "=", and the
// data as a quoted string, a dword: number or a hex byte list of its type.
// The two files differ only in the rules below, which each passes in.

// Which characters may stand between quotes. C0 controls and DEL never may, in
// either file: a line break would end the line, and no reader could see the others.
struct RegQuotingRule {
    // U+0080 to U+009F stay out too.
    bool refuseC1Controls = false;
    // Surrogates must pair up, so that the text has a UTF-8 form.
    bool needsUtf8Form = false;
};

// How a byte list goes on over lines, each but the last ending in a backslash.
struct RegByteListLayout {
    // Counted wrapping: this many bytes on the first line and `bytesPerLine`
    // on each further one. 0 wraps by width instead: a byte goes to the next
    // line when it and its comma would make the line longer than `width`.
    std::size_t firstLineBytes = 0;
    std::size_t bytesPerLine = 0;
    std::size_t width = 0;
    // Blanks that begin each continuation line.
    std::size_t indent = 0;
    // Whether the last byte has a comma after it too.
    bool commaAfterLast = false;
};

struct RegValueStyle {
    RegQuotingRule quoting;
    RegByteListLayout byteList;
};

enum class RegDataForm { Quoted, Dword, ByteList };

// Appends `text` between quotes, with a backslash before each \ and ".
void AppendRegQuoted(WString& out, WStringView text);

// Appends the part of a value line before the data: "@=" for the key's
// default value, the quoted name and "=" for any other.
void AppendRegValueName(WString& out, WStringView name);

bool IsRegQuotable(WStringView text, const RegQuotingRule& rule);

// The text of REG_SZ data when it can be written between quotes and read back
// as the same bytes: UTF-16LE units with exactly one terminating zero, at the
// end, and nothing the rule refuses. Anything else goes out as a byte list.
std::optional<WString> RegQuotableString(const std::uint8_t* data, std::size_t count, const RegQuotingRule& rule);

// Appends the data part of a value line, without its line break. `column` is
// where the data starts on its line, counted as the file counts: width
// wrapping needs it.
RegDataForm AppendRegData(WString& out, std::uint32_t type, const std::uint8_t* data, std::size_t count,
                          const RegValueStyle& style, std::size_t column);

} // namespace zarvo

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zarvo {

// Wide text of the program: UTF-16, as the registry and the Windows API keep it.
using WString = std::u16string;
using WStringView = std::u16string_view;

// UTF-8 <-> UTF-16. Bytes that are not valid UTF-8 become lone surrogates
// U+DC80..U+DCFF and come back as the same bytes, so any Linux file name
// survives the round trip through a registry string.
WString FromUtf8(std::string_view utf8);
std::string ToUtf8(WStringView text);
// Appends one code point's UTF-8 bytes.
void AppendUtf8(std::string& out, char32_t code);

// UTF-8 text made safe to print as part of one line: a backslash doubled,
// tab, line feed and carriage return as \t, \n and \r, any other control
// character (C0 and DEL) and any byte that is not UTF-8 as \xHH, the C1
// controls and the Unicode line and paragraph separators as \u{HH}.
// Printable text, non-ASCII included, stays as it is; the escapes are
// unambiguous, so the original bytes can always be told.
std::string EscapeControls(std::string_view utf8);

// ASCII convenience for literals and numbers.
WString FromAscii(std::string_view ascii);

// Case-insensitive comparison of whole strings, as the registry and the shell
// compare names: simple case folding of the Latin, Greek and Cyrillic letters.
int CompareNoCase(WStringView a, WStringView b);
bool EqualsNoCase(WStringView a, WStringView b);
char16_t FoldCase(char16_t c);

WString ToDecimal(std::int64_t value);

} // namespace zarvo

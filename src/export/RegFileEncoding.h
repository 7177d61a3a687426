#pragma once

namespace zarvo {

// The two encodings of an export file. The 8-bit form is what older tools and
// people expect to see; it is used only when every character of the export is
// printable ASCII and no value needs a UTF-16 byte list, because registry
// editors widen the bytes of hex(1), hex(2) and hex(7) lists in an 8-bit file
// a second time and read other characters through the importing code page.
enum class RegFileEncoding {
    EightBit,
    Utf16, // little-endian with a byte-order mark
};

} // namespace zarvo

#pragma once

#include "platform/linux/settings/RegFileTree.h"

#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

// The settings file's text form: what regedit reads and writes ("Windows Registry
// Editor Version 5.00"), written in UTF-8. Read in UTF-8, with or without its
// byte-order mark, or in UTF-16LE with one, as regedit on Windows writes it;
// lines may end in CR LF. Every value comes back byte for byte: data that a
// quoted string or a dword line cannot carry exactly is written as a hex byte
// list of its type.
class RegFileFormat {
public:
    static constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";

    // Nothing when the text is not a settings file; a half-understood file is never
    // taken, since the next write would drop whatever was not understood,
    // nor one that ends mid-value: a last line without its line break, a byte
    // list whose last line goes on with a backslash or ends in a comma.
    static std::optional<RegFileTree> Parse(std::string_view text);
    static std::string Serialise(const RegFileTree& tree);

    // Whether a REG_SZ's bytes can be written as a quoted string and read
    // back unchanged.
    static bool IsPlainString(const std::vector<std::uint8_t>& data);
    // Whether a name or text has a line-safe UTF-8 form: no control
    // characters, no unpaired surrogates.
    static bool IsPlainText(WStringView text);
};

} // namespace zarvo

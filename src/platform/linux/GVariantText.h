#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

// String values in GVariant's text form, as gsettings reads and prints them.
class GVariantText {
public:
    // A single-quoted literal that parses back to exactly text (UTF-8).
    static std::string Quote(std::string_view text);
    // The string of a printed literal ('...' or "..."), surrounding white space
    // allowed; nothing when the text is not one string literal.
    static std::optional<std::string> Unquote(std::string_view literal);
};

} // namespace zarvo

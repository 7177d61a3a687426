#pragma once

#include <string>
#include <string_view>

namespace zarvo {

// JavaScript text for scripts handed to a desktop shell.
class JsString {
public:
    // A double-quoted JavaScript string literal holding exactly text (UTF-8).
    // Only printable ASCII other than quotes and backslash stays as it is;
    // everything else is a \u escape, so the literal cannot end early or
    // break a line whatever the text holds.
    static std::string Quote(std::string_view text);
};

} // namespace zarvo

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo {

// A list of byte strings as one text: each field is its length in decimal, a
// ":" and its bytes, so any byte (a newline in a file name) comes back as it
// was without escaping.
class FieldList {
public:
    static std::string Join(const std::vector<std::string>& fields);
    // Nothing when the text is not such a list.
    static std::optional<std::vector<std::string>> Split(std::string_view text);
};

} // namespace zarvo

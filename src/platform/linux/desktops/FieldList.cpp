/*
 * Turns a list of byte strings into length-prefixed text and back.
 */
#include "platform/linux/desktops/FieldList.h"

namespace zarvo {

std::string FieldList::Join(const std::vector<std::string>& fields) {
    std::string out;
    for (const auto& field : fields) {
        out += std::to_string(field.size());
        out += ':';
        out += field;
    }
    return out;
}

std::optional<std::vector<std::string>> FieldList::Split(std::string_view text) {
    std::vector<std::string> fields;
    while (!text.empty()) {
        std::size_t size = 0;
        std::size_t digits = 0;
        // At most 12 digits are read, so size cannot overflow; a longer length fails the ':' check
        // below.
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && digits < 12) {
            size = size * 10 + static_cast<std::size_t>(text[digits] - '0');
            ++digits;
        }
        // For "3:abc0:", this gives "abc" and then "". A length running past the text's end
        // rejects the whole text.
        if (digits == 0 || digits >= text.size() || text[digits] != ':' || text.size() - digits - 1 < size) {
            return std::nullopt;
        }
        fields.emplace_back(text.substr(digits + 1, size));
        text.remove_prefix(digits + 1 + size);
    }
    return fields;
}

} // namespace zarvo

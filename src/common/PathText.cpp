#include "common/PathText.h"

#include <type_traits>

namespace zarvo {

char16_t PathSeparator() { return static_cast<char16_t>(std::filesystem::path::preferred_separator); }

WString PathToText(const std::filesystem::path& path) {
    if constexpr (std::is_same_v<std::filesystem::path::value_type, char>) {
        return FromUtf8(path.native());
    } else {
        const auto& native = path.native();
        return WString(native.begin(), native.end());
    }
}

std::filesystem::path TextToPath(WStringView text) {
    if constexpr (std::is_same_v<std::filesystem::path::value_type, char>) {
        return std::filesystem::path(ToUtf8(text));
    } else {
        return std::filesystem::path(std::wstring(text.begin(), text.end()));
    }
}

WString FileNameOf(WStringView path) {
    const auto cut = path.rfind(PathSeparator());
    return WString(cut == WStringView::npos ? path : path.substr(cut + 1));
}

WString DirectoryOf(WStringView path) {
    const auto cut = path.rfind(PathSeparator());
    return cut == WStringView::npos ? WString() : WString(path.substr(0, cut));
}

WString ExtensionOf(WStringView path) {
    const WString name = FileNameOf(path);
    const auto dot = name.rfind(u'.');
    return dot == WString::npos ? WString() : name.substr(dot);
}

} // namespace zarvo

/*
 * Converts between filesystem paths and the program's UTF-16 text, and splits path text at the
 * platform's separator. Where native path characters are char, conversion goes through UTF-8.
 * Where they are wider, each code unit is copied as one char16_t. The splitting and comparing
 * helpers work only on characters and never ask the file system.
 */
#include "common/PathText.h"

#include <type_traits>

namespace zarvo {

char16_t PathSeparator() {
    return static_cast<char16_t>(std::filesystem::path::preferred_separator);
}

namespace {

// Templates, so that only the branch of this platform's character type is compiled:
// a discarded if-constexpr branch outside a template must still be valid code.
template <typename Char> WString NativeToText(const std::basic_string<Char>& native) {
    if constexpr (std::is_same_v<Char, char>) {
        return FromUtf8(native);
    } else {
        return WString(native.begin(), native.end());
    }
}

template <typename Char> std::filesystem::path TextToNative(WStringView text) {
    if constexpr (std::is_same_v<Char, char>) {
        return std::filesystem::path(ToUtf8(text));
    } else {
        return std::filesystem::path(std::basic_string<Char>(text.begin(), text.end()));
    }
}

} // namespace

WString PathToText(const std::filesystem::path& path) {
    return NativeToText(path.native());
}

std::filesystem::path TextToPath(WStringView text) {
    return TextToNative<std::filesystem::path::value_type>(text);
}

WString NativeToText(std::string_view native) {
    return FromUtf8(native);
}

WString NativeToText(std::wstring_view native) {
    WString text;
    text.reserve(native.size());
    for (wchar_t c : native) {
        text.push_back(static_cast<char16_t>(c)); // UTF-16 where wchar_t is 16 bits
    }
    return text;
}

WString FileNameOf(WStringView path) {
    // "a/b/c.jpg" gives "c.jpg"; a path ending in a separator gives empty text.
    const auto cut = path.rfind(PathSeparator());
    return WString(cut == WStringView::npos ? path : path.substr(cut + 1));
}

WString DirectoryOf(WStringView path) {
    const auto cut = path.rfind(PathSeparator());
    // "a/b/c.jpg" gives "a/b". "/x" gives empty text too, since its cut is at position 0.
    return cut == WStringView::npos ? WString() : WString(path.substr(0, cut));
}

WString ExtensionOf(WStringView path) {
    const WString name = FileNameOf(path);
    // Searched only in the file name, so "a.d/file" has no extension, while "x.tar.gz" gives
    // ".gz".
    const auto dot = name.rfind(u'.');
    return dot == WString::npos ? WString() : name.substr(dot);
}

std::filesystem::path WithoutTrailingSeparator(const std::filesystem::path& folder) {
    // "a/b/" has no file name, so it becomes "a/b". A bare root such as "/" has no relative path
    // and is returned as it is.
    return !folder.has_filename() && folder.has_relative_path() ? folder.parent_path() : folder;
}

bool IsSameOrUnder(const std::filesystem::path& path, const std::filesystem::path& folder) {
    constexpr auto kSeparator = std::filesystem::path::preferred_separator;
    const auto& inner = path.native();
    const auto& outer = folder.native();
    // Characters only: the folder must be a prefix of the path.
    if (inner.size() < outer.size() || inner.compare(0, outer.size(), outer) != 0) {
        return false;
    }
    // The prefix must end at a separator, so "/pics" does not hold "/pictures". A folder written
    // with its trailing separator, such as "/pics/", already ends at one.
    return inner.size() == outer.size() || (!outer.empty() && outer.back() == kSeparator) ||
           inner[outer.size()] == kSeparator;
}

} // namespace zarvo

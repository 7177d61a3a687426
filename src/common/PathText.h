#pragma once

#include "common/Text.h"

#include <filesystem>
#include <string_view>

namespace zarvo {

// Paths travel through the program as wide text (list boxes, the registry,
// the backgrounds list) and become std::filesystem::path only at the file
// boundary. These helpers know the platform's separator: on Linux a backslash
// is an ordinary character of a file name.
char16_t PathSeparator();

WString PathToText(const std::filesystem::path& path);
// The same for a path's native characters, without building a path object.
WString NativeToText(std::string_view native);
WString NativeToText(std::wstring_view native);
std::filesystem::path TextToPath(WStringView text);

// The folder as written, without one trailing separator (a root keeps its
// own): the form the scan and the watchers build the paths under it from.
std::filesystem::path WithoutTrailingSeparator(const std::filesystem::path& folder);

// Whether path is the folder itself or lies anywhere under it, by their
// characters: both are made from the same listed folder.
bool IsSameOrUnder(const std::filesystem::path& path, const std::filesystem::path& folder);

// The text after the last separator (the whole text when there is none).
WString FileNameOf(WStringView path);
// The text before the last separator (empty when there is none).
WString DirectoryOf(WStringView path);
// The file name's text from its last "." on, the dot included; empty without a dot.
WString ExtensionOf(WStringView path);

} // namespace zarvo

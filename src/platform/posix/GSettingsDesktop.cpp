/*
 * Sets and reads the desktop wallpaper by running the gsettings command against the background
 * schema chosen at construction for the flavor. MATE keeps a plain file path in picture-filename,
 * while the other two keep a file URI in picture-uri. The placement is kept as a picture-options
 * name, mapped to and from its index in a fixed list of five names. Values pass through
 * GVariantText because gsettings reads and prints GVariant text.
 */
#include "platform/posix/GSettingsDesktop.h"

#include "common/PathText.h"
#include "platform/posix/FileUri.h"
#include "platform/posix/GVariantText.h"
#include "platform/posix/ProcessRunner.h"

#include <array>

namespace zarvo {

namespace {

// A name's index is the position number that SetWallpaper and GetWallpaper exchange; for example,
// 3 is "scaled".
constexpr std::array<const char*, 5> kOptionNames = {"centered", "wallpaper", "stretched", "scaled", "zoom"};

// Success means only that the gsettings process reported success.
bool Set(const std::string& schema, const std::string& key, const std::string& text) {
    return ProcessRunner::Run({"gsettings", "set", schema, key, GVariantText::Quote(text)}).Succeeded();
}

// Nothing when gsettings fails; otherwise its printed value with the GVariant quoting removed.
std::optional<std::string> Get(const std::string& schema, const std::string& key) {
    const auto result = ProcessRunner::Run({"gsettings", "get", schema, key});
    if (!result.Succeeded()) {
        return std::nullopt;
    }
    return GVariantText::Unquote(result.output);
}

} // namespace

GSettingsDesktop::GSettingsDesktop(Flavor flavor) : flavor_(flavor) {
    switch (flavor) {
    case Flavor::Gnome:
        schema_ = "org.gnome.desktop.background";
        break;
    case Flavor::Cinnamon:
        schema_ = "org.cinnamon.desktop.background";
        break;
    case Flavor::Mate:
        schema_ = "org.mate.background";
        break;
    }
}

std::string GSettingsDesktop::OptionName(int position) {
    // Positions outside 0..4, such as -1 or 5, fall back to "centered".
    return position >= 0 && position < static_cast<int>(kOptionNames.size()) ? kOptionNames[position] : kOptionNames[0];
}

int GSettingsDesktop::PositionOf(std::string_view optionName) {
    for (size_t k = 0; k < kOptionNames.size(); ++k) {
        if (optionName == kOptionNames[k]) {
            return static_cast<int>(k);
        }
    }
    return 0;
}

bool GSettingsDesktop::SetWallpaper(const std::filesystem::path& image, int position) {
    std::error_code error;
    // The stored value must not depend on this process's working directory, so a path that cannot
    // be made absolute fails the call.
    const std::filesystem::path absolute = std::filesystem::absolute(image, error);
    if (error) {
        return false;
    }
    if (flavor_ == Flavor::Mate) {
        if (!Set(schema_, "picture-filename", absolute.native())) {
            return false;
        }
    } else {
        const std::string uri = FileUri::FromPath(absolute.native());
        if (!Set(schema_, "picture-uri", uri)) {
            return false;
        }
        if (flavor_ == Flavor::Gnome) {
            // GNOME 42 and later show this one in dark mode; older schemas lack it.
            Set(schema_, "picture-uri-dark", uri);
        }
    }
    // The placement is written last, only after the picture key was stored, and its result is the
    // method's result.
    return Set(schema_, "picture-options", OptionName(position));
}

bool GSettingsDesktop::GetWallpaper(WString* path, std::uint32_t* style) {
    const auto picture = Get(schema_, flavor_ == Flavor::Mate ? "picture-filename" : "picture-uri");
    if (!picture) {
        return false;
    }
    std::string file;
    // An empty value is passed on as an empty path rather than parsed as a URI.
    if (flavor_ == Flavor::Mate || picture->empty()) {
        file = *picture;
    } else if (const auto local = FileUri::ToPath(*picture)) {
        file = *local;
    } else {
        return false; // not a local file: nothing we could copy or put back
    }
    // A failed read of the placement does not fail the call; the style then falls back to 0,
    // "centered".
    const auto options = Get(schema_, "picture-options");
    *path = PathToText(std::filesystem::path(file));
    *style = static_cast<std::uint32_t>(options ? PositionOf(*options) : 0);
    return true;
}

} // namespace zarvo

/*
 * Sets the sway background by running swaymsg with a quoted path and a mode word, then records the
 * picture and position in the state file, since sway cannot report them. Apply makes the path
 * absolute. When that path holds characters outside IsPlainPath's set, a symlink with a plain name
 * in linkDirectory_ stands in for it. GetWallpaper only reads the state file, and Capture and Put
 * do nothing useful here.
 */
#include "platform/posix/SwayDesktop.h"

#include "platform/posix/ProcessRunner.h"

#include <unistd.h>

namespace zarvo {

SwayDesktop::SwayDesktop(WallpaperStateFile state, std::filesystem::path linkDirectory)
    : state_(std::move(state)), linkDirectory_(std::move(linkDirectory)) {}

std::string SwayDesktop::ModeOf(int position) {
    static constexpr const char* kModes[] = {"center", "tile", "stretch", "fit", "fill"};
    // Positions 0 to 4 name sway's modes in the same order as the wallpaper positions; any other
    // value, such as -1 or 7, falls back to center.
    return position >= 0 && position < 5 ? kModes[position] : kModes[0];
}

bool SwayDesktop::IsPlainPath(std::string_view path) {
    if (path.empty() || path.front() != '/') {
        return false;
    }
    for (const char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '.' || c == '_' || c == '-' || c == '+' || c == '@' || c == '=' || c == ':';
        if (!plain) {
            return false;
        }
    }
    return true;
}

SetOutcome SwayDesktop::Apply(const std::filesystem::path& image, int position) {
    std::error_code error;
    std::filesystem::path shown = std::filesystem::absolute(image, error);
    if (error) {
        return SetOutcome::Refused;
    }
    if (!IsPlainPath(shown.native())) {
        // Point a link with a plain name at the picture; the link is replaced
        // in one step, so sway never sees it half made.
        std::string extension = shown.extension().native();
        // The extension is checked as if it were a path, so one like ".jpg" is kept, while one
        // holding a space is dropped and the link gets no extension.
        if (!IsPlainPath("/" + extension)) {
            extension.clear();
        }
        const auto link = linkDirectory_ / ("sway-wallpaper" + extension);
        auto temporary = link;
        temporary += "." + std::to_string(::getpid()) + ".tmp";
        if (!IsPlainPath(link.native())) {
            return SetOutcome::Refused;
        }
        std::filesystem::create_directories(linkDirectory_, error);
        std::filesystem::remove(temporary, error);
        std::filesystem::create_symlink(shown, temporary, error);
        if (error) {
            return SetOutcome::Refused;
        }
        std::filesystem::rename(temporary, link, error);
        if (error) {
            std::filesystem::remove(temporary, error);
            return SetOutcome::Refused;
        }
        shown = link;
    }
    const std::string quoted = "\"" + shown.native() + "\"";
    if (!ProcessRunner::Run({"swaymsg", "output", "*", "bg", quoted, ModeOf(position)}).Succeeded()) {
        return SetOutcome::Refused;
    }
    // The state keeps the picture's own path rather than the link, so GetWallpaper reports what
    // the caller gave.
    state_.Save(std::filesystem::absolute(image, error), position);
    return SetOutcome::Set;
}

bool SwayDesktop::GetWallpaper(WString* path, std::uint32_t* style) {
    return state_.Load(path, style);
}

std::optional<std::string> SwayDesktop::Capture(const std::filesystem::path&) {
    return std::nullopt;
}

bool SwayDesktop::Put(std::string_view) {
    return false;
}

} // namespace zarvo

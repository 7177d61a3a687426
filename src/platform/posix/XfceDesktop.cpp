/*
 * Reads and writes the XFCE wallpaper through xfconf-query in the xfce4-desktop channel.
 * LastImageProperties lists every last-image property, and StylePropertyFor turns each one into
 * its sibling image-style property. ImageStyleOf and PositionOf convert between wallpaper
 * positions and xfdesktop's style numbers. SetWallpaper writes path and style to every listed
 * property, while GetWallpaper reads only the first.
 */
#include "platform/posix/XfceDesktop.h"

#include "common/PathText.h"
#include "platform/posix/ProcessRunner.h"

#include <cstdlib>
#include <optional>

namespace zarvo {

namespace {

constexpr char kChannel[] = "xfce4-desktop";
constexpr std::string_view kLastImage = "/last-image";
// Used when xfdesktop has not written any property yet.
constexpr char kFirstMonitor[] = "/backdrop/screen0/monitor0/workspace0/last-image";

// 1 centered, 2 tiled, 3 stretched, 4 scaled, 5 zoomed
constexpr int kStyles[] = {1, 2, 3, 4, 5};

// The argument must end in /last-image, so "/backdrop/screen0/monitor0/workspace0/last-image"
// becomes "/backdrop/screen0/monitor0/workspace0/image-style".
std::string StylePropertyFor(const std::string& lastImage) {
    return lastImage.substr(0, lastImage.size() - kLastImage.size()) + "/image-style";
}

std::optional<std::string> Query(const std::string& property) {
    auto result = ProcessRunner::Run({"xfconf-query", "-c", kChannel, "-p", property});
    if (!result.Succeeded()) {
        return std::nullopt;
    }
    // Only one trailing newline is trimmed from the output.
    if (!result.output.empty() && result.output.back() == '\n') {
        result.output.pop_back();
    }
    return result.output;
}

} // namespace

int XfceDesktop::ImageStyleOf(int position) {
    // Positions 0 to 4 become styles 1 to 5, and anything else becomes centered.
    return position >= 0 && position < 5 ? kStyles[position] : kStyles[0];
}

int XfceDesktop::PositionOf(int imageStyle) {
    for (int k = 0; k < 5; ++k) {
        if (kStyles[k] == imageStyle) {
            return k;
        }
    }
    // An unknown style, such as 0 or 6, reads back as position 0.
    return 0;
}

std::vector<std::string> XfceDesktop::LastImageProperties() {
    std::vector<std::string> properties;
    const auto result = ProcessRunner::Run({"xfconf-query", "-c", kChannel, "-l"});
    if (!result.Succeeded()) {
        return properties;
    }
    size_t start = 0;
    while (start < result.output.size()) {
        auto end = result.output.find('\n', start);
        if (end == std::string::npos) {
            end = result.output.size();
        }
        const std::string line = result.output.substr(start, end - start);
        // A line must start with a slash and have something before the suffix, so a bare
        // "/last-image" is skipped.
        if (line.size() > kLastImage.size() && line.ends_with(kLastImage) && line.front() == '/') {
            properties.push_back(line);
        }
        start = end + 1;
    }
    return properties;
}

bool XfceDesktop::SetWallpaper(const std::filesystem::path& image, int position) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(image, error);
    if (error) {
        return false;
    }
    auto properties = LastImageProperties();
    if (properties.empty()) {
        properties.push_back(kFirstMonitor);
    }
    const std::string style = std::to_string(ImageStyleOf(position));
    bool all = true;
    // Each command runs before the && is weighed, so an earlier failure never skips a later write;
    // any single failure makes the result false.
    for (const auto& property : properties) {
        // The path is one argument of its own and absolute, so it can never be
        // taken for an option.
        all = ProcessRunner::Run(
                  {"xfconf-query", "-c", kChannel, "-p", property, "-n", "-t", "string", "-s", absolute.native()})
                  .Succeeded() &&
              all;
        // The -n option makes the property with the -t type when it does not exist yet.
        all = ProcessRunner::Run(
                  {"xfconf-query", "-c", kChannel, "-p", StylePropertyFor(property), "-n", "-t", "int", "-s", style})
                  .Succeeded() &&
              all;
    }
    return all;
}

bool XfceDesktop::GetWallpaper(WString* path, std::uint32_t* style) {
    const auto properties = LastImageProperties();
    if (properties.empty()) {
        return false;
    }
    const auto file = Query(properties.front());
    if (!file) {
        return false;
    }
    const auto imageStyle = Query(StylePropertyFor(properties.front()));
    int position = 0;
    if (imageStyle && !imageStyle->empty()) {
        char* stop = nullptr;
        const long value = std::strtol(imageStyle->c_str(), &stop, 10);
        // The style counts only when its whole text is a number. Otherwise, or when it cannot be
        // read, position 0 is reported and the call still succeeds.
        if (*stop == '\0') {
            position = PositionOf(static_cast<int>(value));
        }
    }
    *path = PathToText(std::filesystem::path(*file));
    *style = static_cast<std::uint32_t>(position);
    return true;
}

} // namespace zarvo

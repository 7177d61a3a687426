#pragma once

#include "platform/Desktop.h"
#include "platform/posix/WallpaperStateFile.h"

#include <string>

namespace zarvo {

// sway: "output * bg FILE MODE" through swaymsg. sway cannot be asked for the
// background afterwards, so we remember it in our state file.
class SwayDesktop : public Desktop {
public:
    // linkDirectory holds a link with a plain name for pictures whose own
    // path sway's command parser or its word expansion would misread.
    SwayDesktop(WallpaperStateFile state, std::filesystem::path linkDirectory);

    bool SetWallpaper(const std::filesystem::path& image, int position) override;
    bool GetWallpaper(WString* path, std::uint32_t* style) override;

    static std::string ModeOf(int position);
    // Only characters that mean nothing to sway's parser and to word expansion.
    static bool IsPlainPath(std::string_view path);

private:
    WallpaperStateFile state_;
    std::filesystem::path linkDirectory_;
};

} // namespace zarvo

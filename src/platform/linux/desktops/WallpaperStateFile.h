#pragma once

#include "common/Text.h"

#include <cstdint>
#include <filesystem>

namespace zarvo {

// Remembers the wallpaper we set where the desktop cannot be asked for it
// (the X11 root window, sway): one small file of ours.
class WallpaperStateFile {
public:
    explicit WallpaperStateFile(std::filesystem::path file) : file_(std::move(file)) {}

    bool Save(const std::filesystem::path& image, int position) const;
    bool Load(WString* image, std::uint32_t* position) const;

private:
    std::filesystem::path file_;
};

} // namespace zarvo

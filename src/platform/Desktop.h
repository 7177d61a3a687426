#pragma once

#include "common/Text.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace zarvo {

// The desktop's wallpaper. Positions are 0 center, 1 tile, 2 stretch, 3 fit,
// 4 fill; a back end that takes the same numbers gets any other value as it is,
// the others show it centred.
class Desktop {
public:
    virtual ~Desktop() = default;

    // False when the desktop did not take the image (no desktop, a policy, a
    // file it cannot use).
    virtual bool SetWallpaper(const std::filesystem::path& image, int position) = 0;
    // The wallpaper file and its position as the desktop reports them. False
    // when they cannot be read; *style is then left as it was.
    virtual bool GetWallpaper(WString* path, std::uint32_t* style) = 0;
};

// Implemented once per OS folder; on Linux it picks the back end of the desktop in use.
std::unique_ptr<Desktop> CreateDesktop();

} // namespace zarvo

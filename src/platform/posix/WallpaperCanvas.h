#pragma once

#include "platform/posix/RgbImage.h"

namespace zarvo {

// Lays a picture out on a screen of the given size for the five wallpaper
// positions (0 center, 1 tile, 2 stretch, 3 fit, 4 fill; anything else is
// centred). Uncovered parts of the screen are black.
class WallpaperCanvas {
public:
    static RgbImage Compose(const RgbImage& picture, int screenWidth, int screenHeight, int position);
};

} // namespace zarvo

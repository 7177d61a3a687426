#pragma once

#include "platform/linux/images/RgbImage.h"

namespace zarvo {

// Lays a picture out on a screen of the given size for the five wallpaper
// positions (0 center, 1 tile, 2 stretch, 3 fit, 4 fill; anything else is
// centred). Uncovered parts of the screen are black.
//
// Place decides, from the picture's size alone, which part of it the screen
// shows and where; the decoder then makes just that part, at no more pixels
// than it covers on the screen, and Compose draws it.
class WallpaperCanvas {
public:
    struct Placement {
        // The part of the picture that is seen, and the size it is decoded at.
        PictureRegion region;
        // Where that part is drawn; it may reach past the screen's edges.
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        // Repeated from the top-left corner, unscaled.
        bool tiled = false;
    };

    static Placement Place(int pictureWidth, int pictureHeight, int screenWidth, int screenHeight, int position);
    // part: the placement's region as decoded.
    static RgbImage Compose(const RgbImage& part, const Placement& placement, int screenWidth, int screenHeight);
};

} // namespace zarvo

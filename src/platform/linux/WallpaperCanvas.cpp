#include "platform/linux/WallpaperCanvas.h"

#include <algorithm>
#include <cmath>

namespace zarvo {

namespace {

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double ca = (a >> shift) & 0xFF;
        const double cb = (b >> shift) & 0xFF;
        out |= static_cast<std::uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

// Draws picture scaled to w x h with its top-left corner at (left, top),
// clipped to the screen; bilinear sampling at pixel centres.
void DrawScaled(const RgbImage& picture, RgbImage& screen, int left, int top, int w, int h) {
    const double sx = static_cast<double>(picture.width) / w;
    const double sy = static_cast<double>(picture.height) / h;
    const int x0 = std::max(0, left);
    const int x1 = std::min(screen.width, left + w);
    const int y0 = std::max(0, top);
    const int y1 = std::min(screen.height, top + h);
    for (int y = y0; y < y1; ++y) {
        const double fy = std::clamp((y - top + 0.5) * sy - 0.5, 0.0, picture.height - 1.0);
        const int py = static_cast<int>(fy);
        const int py2 = std::min(py + 1, picture.height - 1);
        const double ty = fy - py;
        for (int x = x0; x < x1; ++x) {
            const double fx = std::clamp((x - left + 0.5) * sx - 0.5, 0.0, picture.width - 1.0);
            const int px = static_cast<int>(fx);
            const int px2 = std::min(px + 1, picture.width - 1);
            const double tx = fx - px;
            const std::uint32_t upper = Mix(picture.At(px, py), picture.At(px2, py), tx);
            const std::uint32_t lower = Mix(picture.At(px, py2), picture.At(px2, py2), tx);
            screen.At(x, y) = Mix(upper, lower, ty);
        }
    }
}

} // namespace

WallpaperCanvas::Placement WallpaperCanvas::Place(int pictureWidth, int pictureHeight, int screenWidth,
                                                  int screenHeight, int position) {
    const int pw = pictureWidth;
    const int ph = pictureHeight;
    Placement placement;
    PictureRegion& region = placement.region;
    // The part [first, first + length) of a picture span drawn from drawStart
    // at scale that falls on [0, screen), and where it is drawn.
    // Worked out in doubles: a picture one pixel wide and millions high, filled
    // onto a screen, is billions of pixels high before it is cut.
    auto visible = [](int span, double drawStart, double scale, int screen, int& first, int& length, int& at,
                      int& drawn) {
        first = static_cast<int>(std::clamp(std::floor(-drawStart / scale), 0.0, span - 1.0));
        const int end = static_cast<int>(std::clamp(std::ceil((screen - drawStart) / scale), first + 1.0, 0.0 + span));
        length = end - first;
        at = static_cast<int>(std::lround(drawStart + first * scale));
        drawn = std::max(1, static_cast<int>(std::lround(length * scale)));
    };
    switch (position) {
    case 1: // tile, from the top-left corner: only the first tile's seen part
        region = {0, 0, std::min(pw, screenWidth), std::min(ph, screenHeight), 0, 0};
        placement.width = region.width;
        placement.height = region.height;
        placement.tiled = true;
        break;
    case 2:
        region = {0, 0, pw, ph, 0, 0};
        placement.width = screenWidth;
        placement.height = screenHeight;
        break;
    case 3:
    case 4: {
        const double fx = static_cast<double>(screenWidth) / pw;
        const double fy = static_cast<double>(screenHeight) / ph;
        const double f = position == 3 ? std::min(fx, fy) : std::max(fx, fy);
        const double w = std::max(1.0, std::round(pw * f));
        const double h = std::max(1.0, std::round(ph * f));
        visible(pw, std::trunc((screenWidth - w) / 2), f, screenWidth, region.x, region.width, placement.left,
                placement.width);
        visible(ph, std::trunc((screenHeight - h) / 2), f, screenHeight, region.y, region.height, placement.top,
                placement.height);
        break;
    }
    default: // center, unscaled, cropped when larger than the screen
        visible(pw, (screenWidth - pw) / 2, 1.0, screenWidth, region.x, region.width, placement.left, placement.width);
        visible(ph, (screenHeight - ph) / 2, 1.0, screenHeight, region.y, region.height, placement.top,
                placement.height);
        break;
    }
    // Never more pixels than the screen shows of it, and never made up.
    region.outWidth = std::clamp(placement.width, 1, region.width);
    region.outHeight = std::clamp(placement.height, 1, region.height);
    return placement;
}

RgbImage WallpaperCanvas::Compose(const RgbImage& part, const Placement& placement, int screenWidth, int screenHeight) {
    RgbImage screen;
    screen.width = screenWidth;
    screen.height = screenHeight;
    screen.pixels.assign(static_cast<size_t>(screenWidth) * static_cast<size_t>(screenHeight), 0);
    if (part.width <= 0 || part.height <= 0) {
        return screen;
    }
    if (placement.tiled) {
        for (int y = 0; y < screenHeight; ++y) {
            for (int x = 0; x < screenWidth; ++x) {
                screen.At(x, y) = part.At(x % part.width, y % part.height);
            }
        }
    } else {
        DrawScaled(part, screen, placement.left, placement.top, placement.width, placement.height);
    }
    return screen;
}

} // namespace zarvo

/*
 * Composes a black, screen-sized image with the picture laid out for one wallpaper position.
 * Center and tile copy pixels unscaled, while stretch, fit and fill scale the picture bilinearly
 * through DrawScaled. Mix blends the three 8-bit channels of two colours, and DrawScaled uses it
 * twice along x and once along y for each screen pixel.
 */
#include "platform/posix/WallpaperCanvas.h"

#include <algorithm>
#include <cmath>

namespace zarvo {

namespace {

// Only the low three bytes are blended, and the top byte comes out zero. For example, channels 0
// and 255 at t 0.5 give 127.5, which rounds to 128.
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
        // Each screen pixel centre maps back into the picture and is clamped to its edges. Drawing
        // a 100-pixel-wide picture 200 wide gives sx 0.5, so x 1 samples 0.25 and mixes a quarter
        // of column 1 into column 0.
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

RgbImage WallpaperCanvas::Compose(const RgbImage& picture, int screenWidth, int screenHeight, int position) {
    RgbImage screen;
    screen.width = screenWidth;
    screen.height = screenHeight;
    screen.pixels.assign(static_cast<size_t>(screenWidth) * static_cast<size_t>(screenHeight), 0);
    // An empty picture leaves the screen all black.
    if (picture.width <= 0 || picture.height <= 0) {
        return screen;
    }
    const int pw = picture.width;
    const int ph = picture.height;
    switch (position) {
    case 1: // tile, from the top-left corner
        for (int y = 0; y < screenHeight; ++y) {
            for (int x = 0; x < screenWidth; ++x) {
                screen.At(x, y) = picture.At(x % pw, y % ph);
            }
        }
        break;
    case 2:
        DrawScaled(picture, screen, 0, 0, screenWidth, screenHeight);
        break;
    case 3:
    case 4: {
        const double fx = static_cast<double>(screenWidth) / pw;
        const double fy = static_cast<double>(screenHeight) / ph;
        // For an 800x600 picture on 1920x1080, fx is 2.4 and fy is 1.8. Fit takes 1.8 and draws
        // 1440x1080 starting at x 240. Fill takes 2.4 and draws 1920x1440 starting at y -180, and
        // DrawScaled crops the overflow.
        const double f = position == 3 ? std::min(fx, fy) : std::max(fx, fy);
        const int w = std::max(1, static_cast<int>(std::lround(pw * f)));
        const int h = std::max(1, static_cast<int>(std::lround(ph * f)));
        DrawScaled(picture, screen, (screenWidth - w) / 2, (screenHeight - h) / 2, w, h);
        break;
    }
    default: { // center, unscaled, cropped when larger than the screen
        const int left = (screenWidth - pw) / 2;
        const int top = (screenHeight - ph) / 2;
        for (int y = std::max(0, top); y < std::min(screenHeight, top + ph); ++y) {
            for (int x = std::max(0, left); x < std::min(screenWidth, left + pw); ++x) {
                screen.At(x, y) = picture.At(x - left, y - top);
            }
        }
        break;
    }
    }
    return screen;
}

} // namespace zarvo

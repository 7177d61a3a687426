#include "platform/linux/images/WallpaperCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zarvo {

namespace {

const std::uint32_t* RowOf(const RgbImage& image, int y) {
    return image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
}

// Where each screen line of a span takes the picture from: the two picture
// lines around the sample point at the line's centre and the second one's
// weight in 256ths.
struct Taps {
    std::vector<int> first;
    std::vector<int> second;
    std::vector<std::uint32_t> weight;
};

Taps SampleTaps(int pictureSpan, int drawnSpan, int drawStart, int from, int to) {
    Taps taps;
    const auto count = static_cast<std::size_t>(std::max(0, to - from));
    taps.first.resize(count);
    taps.second.resize(count);
    taps.weight.resize(count);
    const double scale = static_cast<double>(pictureSpan) / drawnSpan;
    for (std::size_t i = 0; i < count; ++i) {
        const int at = from + static_cast<int>(i);
        const double f = std::clamp((at - drawStart + 0.5) * scale - 0.5, 0.0, pictureSpan - 1.0);
        const int line = static_cast<int>(f);
        taps.first[i] = line;
        taps.second[i] = std::min(line + 1, pictureSpan - 1);
        taps.weight[i] = static_cast<std::uint32_t>(std::lround((f - line) * 256));
    }
    return taps;
}

// a and b blended, b weighing w/256; red and blue travel together in one
// word, green in another, so each pixel is four multiplications.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint32_t redBlue = ((a & 0xFF00FF) * (256 - w) + (b & 0xFF00FF) * w + 0x800080) >> 8 & 0xFF00FF;
    const std::uint32_t green = ((a & 0x00FF00) * (256 - w) + (b & 0x00FF00) * w + 0x008000) >> 8 & 0x00FF00;
    return redBlue | green;
}

// Draws picture scaled to w x h with its top-left corner at (left, top),
// clipped to the screen; bilinear sampling at pixel centres. A picture that
// is already at its drawn size (the decoder made it so) is copied row by row.
void DrawScaled(const RgbImage& picture, RgbImage& screen, int left, int top, int w, int h) {
    const int x0 = std::max(0, left);
    const int x1 = std::min(screen.width, left + w);
    const int y0 = std::max(0, top);
    const int y1 = std::min(screen.height, top + h);
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    if (picture.width == w && picture.height == h) {
        for (int y = y0; y < y1; ++y) {
            const std::uint32_t* from = RowOf(picture, y - top) + (x0 - left);
            std::copy(from, from + (x1 - x0), &screen.At(x0, y));
        }
        return;
    }
    const Taps columns = SampleTaps(picture.width, w, left, x0, x1);
    const Taps rows = SampleTaps(picture.height, h, top, y0, y1);
    for (int y = y0; y < y1; ++y) {
        const auto row = static_cast<std::size_t>(y - y0);
        const std::uint32_t* upper = RowOf(picture, rows.first[row]);
        const std::uint32_t* lower = RowOf(picture, rows.second[row]);
        const std::uint32_t wy = rows.weight[row];
        std::uint32_t* out = &screen.At(x0, y);
        for (std::size_t i = 0; i < columns.first.size(); ++i) {
            const int a = columns.first[i];
            const int b = columns.second[i];
            const std::uint32_t wx = columns.weight[i];
            out[i] = Blend(Blend(upper[a], upper[b], wx), Blend(lower[a], lower[b], wx), wy);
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
            const std::uint32_t* from = RowOf(part, y % part.height);
            for (int x = 0; x < screenWidth; x += part.width) {
                std::copy(from, from + std::min(part.width, screenWidth - x), &screen.At(x, y));
            }
        }
    } else {
        DrawScaled(part, screen, placement.left, placement.top, placement.width, placement.height);
    }
    return screen;
}

} // namespace zarvo

/*
 * Decodes a photo in its stored orientation and turns it upright. StoredPlan wraps the plan's
 * choose so that it is asked with upright sizes, and maps its region back to stored coordinates.
 * The decoder runs with that plan, and Upright rearranges what it made. Orientations outside 2 to
 * 8 pass through unchanged.
 */
#include "platform/linux/images/Orientation.h"

#include "common/ExifOrientation.h"

#include <algorithm>
#include <utility>

namespace zarvo {

namespace {

bool Known(int orientation) {
    return orientation >= 2 && orientation <= 8;
}

} // namespace

DecodePlan Orientation::StoredPlan(const DecodePlan& plan, int orientation) {
    if (!Known(orientation)) {
        return plan;
    }
    DecodePlan stored = plan;
    stored.choose = [choose = plan.choose, orientation](int width, int height) -> std::optional<PictureRegion> {
        const bool swaps = ExifOrientation::SwapsSides(orientation);
        // A swapping orientation stores a picture of width by height that stands upright as height
        // by width, so choose sees the upright sides.
        const auto upright = swaps ? choose(height, width) : choose(width, height);
        if (!upright) {
            return std::nullopt;
        }
        const ExifOrientation::Rect at = ExifOrientation::Stored(
            orientation, {upright->x, upright->y, upright->width, upright->height}, width, height);
        PictureRegion region{at.x, at.y, at.width, at.height, upright->outWidth, upright->outHeight};
        if (swaps) {
            // The decoder makes the part in stored orientation, so its output sides swap as well,
            // and Upright swaps them back.
            std::swap(region.outWidth, region.outHeight);
        }
        return region;
    };
    return stored;
}

RgbImage Orientation::Upright(RgbImage stored, int orientation) {
    if (!Known(orientation) || stored.width <= 0 || stored.height <= 0) {
        return stored;
    }
    const int w = stored.width;
    const int h = stored.height;
    const auto row = [&](int y) { return stored.pixels.begin() + static_cast<std::ptrdiff_t>(y) * w; };
    switch (orientation) {
    case 2:
        for (int y = 0; y < h; ++y) {
            std::reverse(row(y), row(y) + w);
        }
        return stored;
    case 3:
        // Turning half round reverses the pixel order, since the last stored pixel becomes the
        // first upright one.
        std::reverse(stored.pixels.begin(), stored.pixels.end());
        return stored;
    case 4:
        for (int y = 0; y < h / 2; ++y) {
            std::swap_ranges(row(y), row(y) + w, row(h - 1 - y));
        }
        return stored;
    default:
        break;
    }
    // The sides swap: each upright pixel is fetched from where it is stored,
    // stepping through the stored picture as the orientation runs.
    const auto at = [&](int x, int y) {
        const auto r = ExifOrientation::Stored(orientation, {x, y, 1, 1}, w, h);
        return std::ptrdiff_t{r.y} * w + r.x;
    };
    const std::ptrdiff_t origin = at(0, 0);
    // The stored pixels are addressed linearly, so one upright step along x or y is a fixed
    // offset. When the picture is a single row or column, that step is never taken, so it is set
    // to zero.
    const std::ptrdiff_t stepX = h > 1 ? at(1, 0) - origin : 0;
    const std::ptrdiff_t stepY = w > 1 ? at(0, 1) - origin : 0;
    RgbImage upright;
    upright.width = h;
    upright.height = w;
    upright.pixels.resize(stored.pixels.size());
    auto out = upright.pixels.begin();
    for (int y = 0; y < upright.height; ++y) {
        std::ptrdiff_t from = origin + y * stepY;
        for (int x = 0; x < upright.width; ++x, from += stepX) {
            *out++ = stored.pixels[static_cast<std::size_t>(from)];
        }
    }
    return upright;
}

std::optional<RgbImage> Orientation::LoadOriented(int orientation, const DecodePlan& plan, const Decode& decode) {
    auto part = decode(StoredPlan(plan, orientation));
    if (!part) {
        return std::nullopt;
    }
    return Upright(std::move(*part), orientation);
}

} // namespace zarvo

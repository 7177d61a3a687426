/*
 * Builds one canvas that covers a whole layout of screens. Each screen's picture is made by
 * ScreenCanvas at that screen's size. It is then copied, clipped, to the screen's offset from the
 * bounds' corner. Pixels no screen covers stay zero. The first picture that fails ends the whole
 * canvas.
 */
#include "platform/linux/images/LayoutCanvas.h"

#include "platform/linux/images/ScreenCanvas.h"

#include <algorithm>
#include <cstring>

namespace zarvo {

namespace {

// Copies source onto target with its top-left corner at left, top; what
// falls outside the target is cut off.
void DrawAt(RgbImage& target, const RgbImage& source, int left, int top) {
    // These are the source columns that land inside the target: a left of -3 skips the source's
    // first three columns, and toX stops at the target's right edge.
    const int fromX = std::max(0, -left);
    const int toX = std::min(source.width, target.width - left);
    if (toX <= fromX) {
        return;
    }
    for (int y = std::max(0, -top); y < source.height && top + y < target.height; ++y) {
        const std::uint32_t* row =
            source.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(source.width);
        std::memcpy(&target.At(left + fromX, top + y), row + fromX,
                    static_cast<std::size_t>(toX - fromX) * sizeof(std::uint32_t));
    }
}

} // namespace

std::optional<RgbImage> LayoutCanvas::Make(const std::vector<std::filesystem::path>& images,
                                           const std::vector<ScreenArea>& screens, const LayoutBounds& bounds,
                                           int position, std::size_t* failed) {
    if (images.empty() || bounds.width <= 0 || bounds.height <= 0) {
        return std::nullopt;
    }
    RgbImage canvas{bounds.width, bounds.height, {}};
    canvas.pixels.assign(static_cast<std::size_t>(bounds.width) * static_cast<std::size_t>(bounds.height), 0);
    // Screens past the end of images reuse them in turn: three screens and two images give images
    // 0, 1, 0.
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const ScreenArea& screen = screens[i];
        const auto picture = ScreenCanvas::Make(images[i % images.size()], position, screen.width, screen.height);
        if (!picture) {
            if (failed != nullptr) {
                *failed = i;
            }
            return std::nullopt;
        }
        DrawAt(canvas, *picture, screen.left - bounds.left, screen.top - bounds.top);
    }
    return canvas;
}

} // namespace zarvo

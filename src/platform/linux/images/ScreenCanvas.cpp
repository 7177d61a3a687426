#include "platform/linux/images/ScreenCanvas.h"

#include "platform/linux/images/ImageLoader.h"
#include "platform/linux/images/WallpaperCanvas.h"

#include <cstdint>

namespace zarvo {

std::optional<RgbImage> ScreenCanvas::Make(const std::filesystem::path& image, int position, int width, int height) {
    // A picture can be shown at no less than an eighth of its size (libjpeg's
    // smallest scale); one that would still cover many screens then is
    // refused rather than decoded at length.
    constexpr std::int64_t kScreensOfPicture = 64;
    // Memory, in screens of pixels, beside the file: the decoder's own (two,
    // which hold the coefficients of a progressive JPEG of some two and a half
    // screens of pixels) and the part it makes (at most one); then the part and
    // the part turned upright, for a photo stored on its side; then the part and
    // the canvas; then the canvas and the image handed to the desktop. Never
    // more than four.
    const std::size_t screenBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    WallpaperCanvas::Placement placement;
    const DecodePlan plan{[&](int pictureWidth, int pictureHeight) -> std::optional<PictureRegion> {
                              placement = WallpaperCanvas::Place(pictureWidth, pictureHeight, width, height, position);
                              return placement.region;
                          },
                          2 * screenBytes, kScreensOfPicture* width* std::int64_t{height}};
    const auto part = ImageLoader::Load(image, plan);
    if (!part) {
        return std::nullopt;
    }
    return WallpaperCanvas::Compose(*part, placement, width, height);
}

} // namespace zarvo

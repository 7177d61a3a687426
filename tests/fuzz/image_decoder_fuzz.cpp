// The BMP, JPEG, PNG, WebP and AVIF decoders and the EXIF orientation reader against
// any file, laid out on a small screen of any size in any position: they never
// crash, never read or write out of bounds, and whatever they accept has
// exactly the size the layout asked for. The first four bytes choose the
// screen and the position; the rest is the file.

#include "common/ExifOrientation.h"
#ifdef ZARVO_HAVE_AVIF
#include "platform/linux/images/AvifDecoder.h"
#endif
#include "platform/linux/images/BmpDecoder.h"
#include "platform/linux/images/JpegDecoder.h"
#include "platform/linux/images/Orientation.h"
#include "platform/linux/images/PngDecoder.h"
#include "platform/linux/images/WallpaperCanvas.h"
#include "platform/linux/images/WebpDecoder.h"

#include <cstdlib>

using namespace zarvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    const int screenWidth = 1 + data[0] % 200;
    const int screenHeight = 1 + data[1] % 200;
    const int position = data[2] % 6;
    // The decoder's memory, up to a few screens of pixels.
    const std::size_t workingBytes = std::size_t{1} + std::size_t{data[3]} * 4096;
    const std::span<const std::uint8_t> file(data + 4, size - 4);

    WallpaperCanvas::Placement placement;
    bool asked = false;
    const DecodePlan plan{[&](int width, int height) -> std::optional<PictureRegion> {
                              asked = true;
                              if (width <= 0 || height <= 0) {
                                  std::abort();
                              }
                              placement = WallpaperCanvas::Place(width, height, screenWidth, screenHeight, position);
                              if (!placement.region.FitsIn(width, height)) {
                                  std::abort();
                              }
                              return placement.region;
                          },
                          workingBytes, std::int64_t{64} * screenWidth* screenHeight};
    const auto bmp = BmpDecoder::Decode(file, plan);
    // The file read as EXIF data too; a JPEG is turned as its own says.
    const int orientation = ExifOrientation::FromJpeg(file);
    if (orientation < 1 || orientation > 8 || ExifOrientation::FromTiff(file) < 1 ||
        ExifOrientation::FromTiff(file) > 8) {
        std::abort();
    }
    const auto jpeg = Orientation::LoadOriented(
        orientation, plan, [&](const DecodePlan& stored) { return JpegDecoder::Decode(file, stored); });
    const auto png = PngDecoder::Decode(file, plan);
    const auto webp = WebpDecoder::Decode(file, plan);
#ifdef ZARVO_HAVE_AVIF
    // Turned as its own boxes say.
    const int turn = AvifDecoder::OrientationOf(file);
    if (turn < 1 || turn > 8) {
        std::abort();
    }
    const auto avif = Orientation::LoadOriented(
        turn, plan, [&](const DecodePlan& stored) { return AvifDecoder::Decode(file, stored); });
#else
    const std::optional<RgbImage> avif;
#endif
    // Within the file, if anywhere.
    if (const auto exif = ExifOrientation::PngExif(file);
        exif && (exif->data() < file.data() || exif->data() + exif->size() > file.data() + file.size())) {
        std::abort();
    }
    for (const auto* image : {&bmp, &jpeg, &png, &webp, &avif}) {
        if (!image->has_value()) {
            continue;
        }
        const RgbImage& part = **image;
        if (!asked || part.width != placement.region.outWidth || part.height != placement.region.outHeight ||
            part.pixels.size() != static_cast<std::size_t>(part.width) * static_cast<std::size_t>(part.height)) {
            std::abort();
        }
        const RgbImage screen = WallpaperCanvas::Compose(part, placement, screenWidth, screenHeight);
        if (screen.pixels.size() != static_cast<std::size_t>(screenWidth) * static_cast<std::size_t>(screenHeight)) {
            std::abort();
        }
    }
    return 0;
}

#include "platform/linux/images/AvifDecoder.h"

#include "platform/linux/images/ImageLoader.h"
#include "platform/linux/images/NearestSampling.h"

#include <algorithm>
#include <avif/avif.h>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

namespace zarvo {

namespace {

// Rows turned into RGB at a time, when the rows the output takes lie close
// together; a strip is never wider than libavif's longest side.
constexpr std::int64_t kStripRows = 16;

struct DecoderDelete {
    void operator()(avifDecoder* decoder) const { avifDecoderDestroy(decoder); }
};
using Decoder = std::unique_ptr<avifDecoder, DecoderDelete>;

struct ImageDelete {
    void operator()(avifImage* image) const { avifImageDestroy(image); }
};

bool IsAvif(std::span<const std::uint8_t> file) {
    return file.size() >= 12 &&
           (std::memcmp(file.data() + 4, "ftypavif", 8) == 0 || std::memcmp(file.data() + 4, "ftypavis", 8) == 0);
}

// The file's boxes read, and nothing decoded yet: the picture's size, alpha
// and transforms are known.
Decoder Parsed(std::span<const std::uint8_t> file, std::int64_t maxPixels) {
    if (!IsAvif(file) || maxPixels <= 0) {
        return nullptr;
    }
    Decoder decoder(avifDecoderCreate());
    if (!decoder) {
        return nullptr;
    }
    // The AV1 decoder itself refuses a frame over this, whatever the boxes say.
    decoder->imageSizeLimit = static_cast<std::uint32_t>(std::min(maxPixels, ImageLoader::kMaxWholePixels));
    decoder->ignoreExif = AVIF_TRUE;
    decoder->ignoreXMP = AVIF_TRUE;
    // Files from older writers lack boxes now required; their pictures are
    // whole all the same.
    decoder->strictFlags = AVIF_STRICT_DISABLED;
    if (avifDecoderSetIOMemory(decoder.get(), file.data(), file.size()) != AVIF_RESULT_OK ||
        avifDecoderParse(decoder.get()) != AVIF_RESULT_OK) {
        return nullptr;
    }
    return decoder;
}

// irot turns the stored picture a quarter anticlockwise angle times; imir
// then exchanges its top and bottom (mode 0) or its left and right (mode 1).
// HEIF applies them in that order. As EXIF orientations, indexed by angle:
// turned alone 90 degrees anticlockwise is 8, 270 is 6; mirrored after a
// quarter turn, the picture is mirrored about a diagonal.
int OrientationFromBoxes(const avifImage& image) {
    constexpr int kTurned[4] = {1, 8, 3, 6};
    constexpr int kTurnedThenTopToBottom[4] = {4, 5, 2, 7};
    constexpr int kTurnedThenLeftToRight[4] = {2, 7, 4, 5};
    const int angle = (image.transformFlags & AVIF_TRANSFORM_IROT) != 0 ? image.irot.angle & 3 : 0;
    if ((image.transformFlags & AVIF_TRANSFORM_IMIR) == 0) {
        return kTurned[angle];
    }
    return image.imir.mode == 0 ? kTurnedThenTopToBottom[angle] : kTurnedThenLeftToRight[angle];
}

} // namespace

std::optional<RgbImage> AvifDecoder::Decode(std::span<const std::uint8_t> file, const DecodePlan& plan) {
    const Decoder decoder = Parsed(file, plan.maxPixels);
    if (!decoder) {
        return std::nullopt;
    }
    const std::int64_t width = decoder->image->width;
    const std::int64_t height = decoder->image->height;
    if (width <= 0 || height <= 0 || width * height > std::min(plan.maxPixels, ImageLoader::kMaxWholePixels)) {
        return std::nullopt;
    }
    const auto region = plan.choose(static_cast<int>(width), static_cast<int>(height));
    if (!region || !region->FitsIn(width, height) || avifDecoderNextImage(decoder.get()) != AVIF_RESULT_OK) {
        return std::nullopt;
    }
    // The region was chosen in the size the boxes claim; the frame must have it.
    const avifImage* whole = decoder->image;
    if (whole->width != width || whole->height != height) {
        return std::nullopt;
    }

    RgbImage image;
    image.width = region->outWidth;
    image.height = region->outHeight;
    image.pixels.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 0);
    std::vector<std::int64_t> rows(static_cast<std::size_t>(image.height));
    for (int i = 0; i < image.height; ++i) {
        rows[static_cast<std::size_t>(i)] = NearestLine(region->y, region->height, image.height, i);
    }
    // A view into the planes starts on a chroma sample's first row and column
    // (libavif takes a grey picture for 4:2:0 there).
    avifPixelFormatInfo layout;
    avifGetPixelFormatInfo(whole->yuvFormat, &layout);
    const std::int64_t evenX = ~((std::int64_t{1} << layout.chromaShiftX) - 1);
    const std::int64_t evenY = ~((std::int64_t{1} << layout.chromaShiftY) - 1);
    const std::int64_t left = region->x & evenX;
    const std::int64_t stripWidth = region->x + region->width - left;
    std::vector<std::int64_t> columns(static_cast<std::size_t>(image.width));
    for (int i = 0; i < image.width; ++i) {
        columns[static_cast<std::size_t>(i)] = NearestLine(region->x, region->width, image.width, i) - left;
    }

    const std::unique_ptr<avifImage, ImageDelete> view(avifImageCreateEmpty());
    std::vector<std::uint32_t> strip;
    if (!view) {
        return std::nullopt;
    }
    for (std::size_t outY = 0; outY < rows.size();) {
        // The strip runs on while the rows wanted lie close together.
        const std::int64_t top = rows[outY] & evenY;
        std::size_t last = outY;
        while (last + 1 < rows.size() && rows[last + 1] <= rows[last] + 2 && rows[last + 1] - top < kStripRows) {
            ++last;
        }
        const avifCropRect rect{static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top),
                                static_cast<std::uint32_t>(stripWidth),
                                static_cast<std::uint32_t>(rows[last] - top + 1)};
        if (avifImageSetViewRect(view.get(), whole, &rect) != AVIF_RESULT_OK) {
            return std::nullopt;
        }
        avifRGBImage rgb;
        avifRGBImageSetDefaults(&rgb, view.get());
        rgb.depth = 8;
        // Premultiplied alpha is the colour over black; its bytes in this
        // order are a 0xAARRGGBB pixel in memory, whose alpha is then dropped.
        rgb.format = std::endian::native == std::endian::little ? AVIF_RGB_FORMAT_BGRA : AVIF_RGB_FORMAT_ARGB;
        rgb.alphaPremultiplied = AVIF_TRUE;
        // Each pixel takes its nearest chroma sample, so a strip's edge
        // looks like any other row.
        rgb.chromaUpsampling = AVIF_CHROMA_UPSAMPLING_NEAREST;
        strip.resize(static_cast<std::size_t>(rect.width) * rect.height);
        rgb.pixels = reinterpret_cast<std::uint8_t*>(strip.data());
        rgb.rowBytes = rect.width * 4;
        if (avifImageYUVToRGB(view.get(), &rgb) != AVIF_RESULT_OK) {
            return std::nullopt;
        }
        for (; outY <= last; ++outY) {
            const std::size_t from = static_cast<std::size_t>(rows[outY] - top) * rect.width;
            std::uint32_t* out = &image.At(0, static_cast<int>(outY));
            for (const std::int64_t x : columns) {
                *out++ = strip[from + static_cast<std::size_t>(x)] & 0x00FFFFFF;
            }
        }
    }
    return image;
}

int AvifDecoder::OrientationOf(std::span<const std::uint8_t> file) {
    const Decoder decoder = Parsed(file, ImageLoader::kMaxWholePixels);
    return decoder ? OrientationFromBoxes(*decoder->image) : 1;
}

} // namespace zarvo

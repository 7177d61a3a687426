// Every kind of PNG, WebP and AVIF file, loaded from a file for a region of a
// picture of four coloured quadrants at a size: the right colours land in the
// right places, so cropping and scaling errors show.
#include "common/ExifOrientation.h"
#include "platform/linux/images/ImageLoader.h"
#include "platform/linux/images/PngDecoder.h"
#include "unit/linux/EncodedPictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>

namespace zarvo {
namespace {

using namespace desktoptest;

// 64 x 48, each quadrant's green channel its own (grey kinds keep only that).
constexpr std::uint32_t kTopLeft = 0xE01020;
constexpr std::uint32_t kTopRight = 0x20C040;
constexpr std::uint32_t kBottomLeft = 0x3050F0;
constexpr std::uint32_t kBottomRight = 0xF0F0A0;

Picture Quadrants() {
    Picture picture{64, 48, {}};
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            picture.pixels.push_back(y < 24 ? (x < 32 ? kTopLeft : kTopRight) : (x < 32 ? kBottomLeft : kBottomRight));
        }
    }
    return picture;
}

struct Format {
    const char* name;
    std::string bytes;
    bool grey = false;
    std::uint8_t alpha = 0xFF;
    int tolerance = 0;
};

// What the file should show at a picture's colour: grey keeps green, alpha
// is composed over black.
std::uint32_t Expected(const Format& format, std::uint32_t color) {
    if (format.grey) {
        const std::uint32_t g = (color >> 8) & 0xFF;
        color = g << 16 | g << 8 | g;
    }
    std::uint32_t out = 0;
    for (const int shift : {16, 8, 0}) {
        out |= ((color >> shift & 0xFF) * format.alpha + 127) / 255 << shift;
    }
    return out;
}

bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (const int shift : {16, 8, 0}) {
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > tolerance) {
            return false;
        }
    }
    return true;
}

std::vector<Format> Formats() {
    const Picture quadrants = Quadrants();
    const Picture black{64, 48, std::vector<std::uint32_t>(64 * 48, 0)};
    auto png = [&](int colorType, int depth, bool interlaced, std::uint8_t alpha = 0xFF) {
        return PngBytes(quadrants, {colorType, depth, interlaced, alpha});
    };
    // Lossy coding blurs colours a little, and more across the quadrants' edges.
    std::vector<Format> formats{
        {"rgb.png", png(PNG_COLOR_TYPE_RGB, 8, false)},
        {"rgb16.png", png(PNG_COLOR_TYPE_RGB, 16, false)},
        {"palette.png", png(PNG_COLOR_TYPE_PALETTE, 8, false)},
        {"palette-trns.png", png(PNG_COLOR_TYPE_PALETTE, 8, false, 0x80), false, 0x80},
        {"grey.png", png(PNG_COLOR_TYPE_GRAY, 8, false), true},
        {"grey16.png", png(PNG_COLOR_TYPE_GRAY, 16, false), true},
        {"grey-alpha.png", png(PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 0x80), true, 0x80},
        {"rgba.png", png(PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 0x80), false, 0x80},
        {"rgba16.png", png(PNG_COLOR_TYPE_RGB_ALPHA, 16, false, 0x40), false, 0x40, 1},
        {"interlaced-rgb.png", png(PNG_COLOR_TYPE_RGB, 8, true)},
        {"interlaced-palette.png", png(PNG_COLOR_TYPE_PALETTE, 8, true)},
        {"interlaced-rgba16.png", png(PNG_COLOR_TYPE_RGB_ALPHA, 16, true, 0xC0), false, 0xC0, 1},
        {"lossy.webp", WebpBytes(quadrants, false), false, 0xFF, 24},
        {"lossy-alpha.webp", WebpBytes(quadrants, false, 0x80), false, 0x80, 24},
        {"lossless.webp", WebpBytes(quadrants, true)},
        {"lossless-alpha.webp", WebpBytes(quadrants, true, 0x80), false, 0x80, 1},
        {"animated.webp", AnimatedWebpBytes({quadrants, black})},
    };
#ifdef ZARVO_HAVE_AVIF
    Picture grey = quadrants;
    for (std::uint32_t& c : grey.pixels) {
        c = ((c >> 8) & 0xFF) * 0x010101;
    }
    // AV1 blurs colours a little too, and subsampled chroma more across the edges.
    for (Format avif : std::initializer_list<Format>{
             {"yuv420.avif", AvifBytes({quadrants})},
             {"yuv422.avif", AvifBytes({quadrants}, {AVIF_PIXEL_FORMAT_YUV422})},
             {"yuv444-10bit.avif", AvifBytes({quadrants}, {AVIF_PIXEL_FORMAT_YUV444, 10})},
             {"grey.avif", AvifBytes({grey}, {AVIF_PIXEL_FORMAT_YUV400}), true},
             {"alpha.avif", AvifBytes({quadrants}, {.alpha = 0x80}), false, 0x80},
             {"sequence.avif", AvifBytes({quadrants, black})},
         }) {
        avif.tolerance = 24;
        formats.push_back(std::move(avif));
    }
#endif
    return formats;
}

TEST(PngWebpDecodersTest, EveryKindShowsItsQuadrantsInTheRegionAtItsSize) {
    struct Sample {
        int x, y;
        std::uint32_t color;
    };
    const struct {
        PictureRegion region;
        std::vector<Sample> samples;
    } views[] = {
        // Whole, at full size and at a quarter.
        {{0, 0, 64, 48, 64, 48},
         {{16, 12, kTopLeft}, {48, 12, kTopRight}, {16, 36, kBottomLeft}, {48, 36, kBottomRight}}},
        {{0, 0, 64, 48, 16, 12}, {{4, 3, kTopLeft}, {12, 3, kTopRight}, {4, 9, kBottomLeft}, {12, 9, kBottomRight}}},
        // The middle half, at a quarter of that: each corner pixel in its quadrant.
        {{16, 12, 32, 24, 8, 6}, {{0, 0, kTopLeft}, {7, 0, kTopRight}, {0, 5, kBottomLeft}, {7, 5, kBottomRight}}},
        // The top-right quadrant alone, unscaled.
        {{32, 0, 32, 24, 32, 24}, {{0, 0, kTopRight}, {31, 0, kTopRight}, {0, 23, kTopRight}, {31, 23, kTopRight}}},
        // A column of the bottom half, thinned.
        {{8, 30, 3, 18, 1, 5}, {{0, 0, kBottomLeft}, {0, 4, kBottomLeft}}},
    };
    test::TempDir dir;
    for (const Format& format : Formats()) {
        const auto file = dir / format.name;
        WriteWholeFile(file, format.bytes);
        for (const auto& view : views) {
            const PictureRegion& r = view.region;
            SCOPED_TRACE(testing::Message() << format.name << ", region " << r.x << "," << r.y << " " << r.width << "x"
                                            << r.height << " at " << r.outWidth << "x" << r.outHeight);
            int askedWidth = 0;
            int askedHeight = 0;
            const DecodePlan plan{[&](int width, int height) -> std::optional<PictureRegion> {
                                      askedWidth = width;
                                      askedHeight = height;
                                      return r;
                                  },
                                  std::size_t{1} << 20, std::int64_t{1} << 20};
            const auto image = ImageLoader::Load(file, plan);
            ASSERT_TRUE(image.has_value());
            EXPECT_EQ(askedWidth, 64);
            EXPECT_EQ(askedHeight, 48);
            ASSERT_EQ(image->width, r.outWidth);
            ASSERT_EQ(image->height, r.outHeight);
            ASSERT_EQ(image->pixels.size(), static_cast<size_t>(r.outWidth * r.outHeight));
            for (const Sample& s : view.samples) {
                const std::uint32_t want = Expected(format, s.color);
                EXPECT_TRUE(Near(image->At(s.x, s.y), want, format.tolerance))
                    << "at " << s.x << "," << s.y << ": " << std::hex << image->At(s.x, s.y) << " for " << want;
            }
        }
    }
}

TEST(PngWebpDecodersTest, ThePngExifChunkIsHandedOutAsItIs) {
    const std::string tiff("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 26);
    const std::string plain = PngBytes(Quadrants(), {PNG_COLOR_TYPE_RGB, 8, false});
    // Before the pixels, as written now, and after them, as some older writers put it.
    std::string after = plain;
    after.insert(after.size() - 12, PngChunk("eXIf", tiff));
    const struct {
        const char* name;
        std::string bytes;
        bool has;
    } cases[] = {
        {"none", plain, false},
        {"before the pixels", WithPngChunk(plain, "eXIf", tiff), true},
        {"after the pixels", after, true},
        {"after a huge text",
         WithPngChunk(WithPngChunk(plain, "eXIf", tiff), "zTXt", std::string("k\0\0", 3) + Deflated(1 << 20)), true},
    };
    for (const auto& c : cases) {
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.bytes.data()),
                                                  c.bytes.size());
        const auto payload = ExifOrientation::PngExif(bytes);
        ASSERT_EQ(payload.has_value(), c.has) << c.name;
        if (c.has) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(payload->data()), payload->size()), tiff) << c.name;
        }
        // The picture itself is unchanged by the chunk.
        const DecodePlan plan{[](int w, int h) { return PictureRegion{0, 0, w, h, 2, 2}; }, std::size_t{1} << 20,
                              std::int64_t{1} << 20};
        const auto image = PngDecoder::Decode(bytes, plan);
        ASSERT_TRUE(image.has_value()) << c.name;
        EXPECT_EQ(image->At(0, 0), kTopLeft) << c.name;
        EXPECT_EQ(image->At(1, 1), kBottomRight) << c.name;
    }
}

} // namespace
} // namespace zarvo

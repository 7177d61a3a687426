// AVIF pictures stored turned or mirrored, with the irot and imir boxes that
// say so, come out upright; a picture claiming more than the program decodes
// whole, or cut short, is refused.
#include "platform/linux/desktops/ProcessRunner.h"
#include "platform/linux/images/ImageLoader.h"
#include "unit/linux/EncodedPictures.h"

#include <gtest/gtest.h>

#include <cstdlib>

#ifdef ZARVO_HAVE_AVIF

namespace zarvo {
namespace {

using namespace desktoptest;

constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Twice as wide as high: red and green above, blue and white below.
const Picture kUpright = Blocks({{kRed, kRed, kGreen, kGreen}, {kBlue, kBlue, kWhite, kWhite}}, 16);

bool Near(std::uint32_t a, std::uint32_t b) {
    for (const int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 48) {
            return false;
        }
    }
    return true;
}

// The whole picture at a quarter of its size, and the size it was asked at.
struct Seen {
    std::optional<RgbImage> image;
    int askedWidth = 0;
    int askedHeight = 0;
};

Seen Load(const std::filesystem::path& file, std::int64_t maxPixels) {
    Seen seen;
    const DecodePlan plan{[&](int width, int height) -> std::optional<PictureRegion> {
                              seen.askedWidth = width;
                              seen.askedHeight = height;
                              return PictureRegion{0, 0, width, height, width / 4, height / 4};
                          },
                          std::size_t{1} << 20, maxPixels};
    seen.image = ImageLoader::Load(file, plan);
    return seen;
}

TEST(AvifDecoderTest, EveryTurnAndMirrorShowsUpright) {
    // The boxes that store the upright picture as each EXIF orientation does.
    const struct {
        int orientation;
        int angle;
        int mirror;
    } cases[] = {
        {1, 0, -1},
        {2, 0, 1},
        {3, 2, -1},
        {4, 0, 0},
        {5, 1, 0},
        {6, 3, -1},
        {7, 1, 1},
        {8, 1, -1},
        // The same turns written the other way round.
        {2, 2, 0},
        {4, 2, 1},
        {5, 3, 1},
        {7, 3, 0},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "irot " << c.angle << ", imir " << c.mirror);
        const auto file = dir.path() / ("turned-" + std::to_string(c.angle) + std::to_string(c.mirror) + ".avif");
        WriteWholeFile(file,
                       AvifBytes({StoredOnItsSide(kUpright, c.orientation)}, {.angle = c.angle, .mirror = c.mirror}));
        const std::uint32_t quadrants[] = {kRed, kGreen, kBlue, kWhite};

        // Another reader of AVIF agrees that the file is upright as made.
        const auto other = ProcessRunner::Run({"convert", file.string(), "-scale", "2x2!", "-depth", "8", "rgb:-"});
        ASSERT_TRUE(other.Succeeded());
        ASSERT_EQ(other.output.size(), 12u);
        for (std::size_t k = 0; k < 4; ++k) {
            const auto* rgb = reinterpret_cast<const unsigned char*>(other.output.data()) + 3 * k;
            EXPECT_TRUE(Near(std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2], quadrants[k]))
                << "quadrant " << k;
        }

        const Seen seen = Load(file, std::int64_t{1} << 20);
        ASSERT_TRUE(seen.image.has_value());
        EXPECT_EQ(seen.askedWidth, kUpright.width);
        EXPECT_EQ(seen.askedHeight, kUpright.height);
        const RgbImage& image = *seen.image;
        ASSERT_EQ(image.width, kUpright.width / 4);
        ASSERT_EQ(image.height, kUpright.height / 4);
        const int w = image.width;
        const int h = image.height;
        const std::pair<int, int> centres[] = {
            {w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
        for (std::size_t k = 0; k < 4; ++k) {
            const auto [x, y] = centres[k];
            EXPECT_TRUE(Near(image.At(x, y), quadrants[k]))
                << "quadrant " << k << ": " << std::hex << image.At(x, y) << " for " << quadrants[k];
        }
    }
}

TEST(AvifDecoderTest, APictureTooLargeToDecodeWholeOrCutShortIsRefused) {
    const std::string plain = AvifBytes({kUpright});
    const std::string alpha = AvifBytes({kUpright}, {.alpha = 0x80});
    const struct {
        const char* name;
        std::string bytes;
        std::int64_t maxPixels;
        std::optional<bool> asked; // the plan is asked for a region; either, where libavif may find the end sooner
        bool shown;
    } cases[] = {
        {"as made", plain, std::int64_t{1} << 30, true, true},
        {"with alpha, as made", alpha, std::int64_t{1} << 30, true, true},
        // Over the most the program decodes whole, however much the plan allows.
        {"claiming 8000 x 8000", WithClaimedAvifSize(plain, 8000, 8000), std::int64_t{1} << 30, false, false},
        {"with alpha, claiming 8000 x 8000", WithClaimedAvifSize(alpha, 8000, 8000), std::int64_t{1} << 30, false,
         false},
        {"over the plan's cap", plain, std::int64_t{kUpright.width} * kUpright.height - 1, false, false},
        {"cut short", plain.substr(0, plain.size() * 3 / 4), std::int64_t{1} << 30, std::nullopt, false},
        {"cut in its boxes", plain.substr(0, 200), std::int64_t{1} << 30, false, false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const auto file = dir.path() / "picture.avif";
        WriteWholeFile(file, c.bytes);
        const Seen seen = Load(file, c.maxPixels);
        if (c.asked) {
            EXPECT_EQ(seen.askedWidth != 0, *c.asked) << c.name;
        }
        EXPECT_EQ(seen.image.has_value(), c.shown) << c.name;
    }
}

} // namespace
} // namespace zarvo

#endif

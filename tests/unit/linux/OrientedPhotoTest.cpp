// Photos stored on their side or mirrored, with the EXIF orientation that
// says so, come out of the decoders the right way up, laid out by their
// upright size on wide and tall screens at every position.
#include "common/ExifOrientation.h"
#include "host/ExifBytes.h"
#include "platform/linux/desktops/ProcessRunner.h"
#include "platform/linux/images/ScreenCanvas.h"
#include "platform/linux/images/WallpaperCanvas.h"
#include "unit/linux/DesktopTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace zarvo {
namespace {

using namespace desktoptest;

// Twice as wide as high: red and green above, blue and white below.
const Picture kUpright = Blocks({{kQuadrantRed, kQuadrantRed, kQuadrantGreen, kQuadrantGreen},
                                 {kQuadrantBlue, kQuadrantBlue, kQuadrantWhite, kQuadrantWhite}},
                                16);

std::uint32_t QuadrantAt(double x, double y) {
    const bool right = x >= kUpright.width / 2.0;
    const bool below = y >= kUpright.height / 2.0;
    return below ? (right ? kQuadrantWhite : kQuadrantBlue) : (right ? kQuadrantGreen : kQuadrantRed);
}

Picture Stored(int orientation) {
    return StoredOnItsSide(kUpright, orientation);
}

// What a screen shows at (x, y) of the upright picture, by the layout alone;
// nothing where the point lies near a quadrant's edge, where JPEG and
// scaling blend colours.
std::optional<std::uint32_t> Expected(const WallpaperCanvas::Placement& placement, int x, int y) {
    const PictureRegion& region = placement.region;
    double px = 0;
    double py = 0;
    double margin = 4;
    if (placement.tiled) {
        px = x % region.width + 0.5;
        py = y % region.height + 0.5;
    } else {
        if (x < placement.left || x >= placement.left + placement.width || y < placement.top ||
            y >= placement.top + placement.height) {
            return 0;
        }
        const double scaleX = static_cast<double>(region.width) / placement.width;
        const double scaleY = static_cast<double>(region.height) / placement.height;
        px = region.x + (x - placement.left + 0.5) * scaleX;
        py = region.y + (y - placement.top + 0.5) * scaleY;
        margin += 2 * std::max(scaleX, scaleY);
    }
    const std::uint32_t color = QuadrantAt(px, py);
    if (QuadrantAt(px - margin, py - margin) != color || QuadrantAt(px + margin, py + margin) != color) {
        return std::nullopt;
    }
    return color;
}

TEST(OrientedPhotoTest, EachOfTheEightOrientationsShowsUpright) {
    TempDir dir;
    const struct { int width, height; } screens[] = {{80, 50}, {40, 60}};
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(testing::Message() << "orientation " << orientation);
        const auto file = dir.path() / ("photo-" + std::to_string(orientation) + ".jpg");
        WriteWholeFile(
            file, test::WithExif(JpegBytes(Stored(orientation)), test::OrientationTiff(orientation, orientation % 2)));

        // Another reader of EXIF agrees that the file is upright as made.
        const auto seen =
            ProcessRunner::Run({"convert", file.string(), "-auto-orient", "-scale", "2x2!", "-depth", "8", "rgb:-"});
        ASSERT_TRUE(seen.Succeeded());
        ASSERT_EQ(seen.output.size(), 12u);
        const std::uint32_t quadrants[] = {kQuadrantRed, kQuadrantGreen, kQuadrantBlue, kQuadrantWhite};
        for (std::size_t k = 0; k < 4; ++k) {
            const auto* rgb = reinterpret_cast<const unsigned char*>(seen.output.data()) + 3 * k;
            EXPECT_TRUE(NearColour(std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2], quadrants[k]))
                << "quadrant " << k;
        }

        for (const auto& screen : screens) {
            for (int position = 0; position <= 4; ++position) {
                SCOPED_TRACE(testing::Message() << screen.width << " x " << screen.height << " at " << position);
                const auto canvas = ScreenCanvas::Make(file, position, screen.width, screen.height);
                ASSERT_TRUE(canvas.has_value());
                ASSERT_EQ(canvas->width, screen.width);
                ASSERT_EQ(canvas->height, screen.height);
                const auto placement =
                    WallpaperCanvas::Place(kUpright.width, kUpright.height, screen.width, screen.height, position);
                int checked = 0;
                int wrong = 0;
                for (int y = 0; y < screen.height; ++y) {
                    for (int x = 0; x < screen.width; ++x) {
                        const auto expected = Expected(placement, x, y);
                        if (!expected) {
                            continue;
                        }
                        ++checked;
                        if (!NearColour(canvas->At(x, y), *expected) && wrong++ == 0) {
                            ADD_FAILURE() << "first wrong at " << x << "," << y << ": " << std::hex << canvas->At(x, y)
                                          << " for " << *expected;
                        }
                    }
                }
                EXPECT_EQ(wrong, 0);
                EXPECT_GT(checked, screen.width * screen.height / 4);
            }
        }
    }
}

} // namespace
} // namespace zarvo

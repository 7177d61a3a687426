#include "platform/linux/images/WallpaperCanvas.h"

#include <gtest/gtest.h>

#include <climits>

namespace zarvo {
namespace {

// Whatever the picture's size, the layout asks for no more pixels than the
// screen shows of it, and draws them where the screen is.
TEST(WallpaperCanvasTest, ThePartOfAnyPictureIsAtMostWhatTheScreenShows) {
    constexpr int kWidth = 1024;
    constexpr int kHeight = 768;
    const struct {
        int width, height;
    } pictures[] = {{1, 1}, {1, 1 << 28}, {1 << 28, 1}, {INT_MAX, INT_MAX}, {65535, 3}, {1023, 769}, {4000, 3000}};
    for (const auto& picture : pictures) {
        for (int position = 0; position <= 5; ++position) {
            const auto placement = WallpaperCanvas::Place(picture.width, picture.height, kWidth, kHeight, position);
            const PictureRegion& region = placement.region;
            SCOPED_TRACE(testing::Message() << picture.width << " x " << picture.height << " at position " << position);
            EXPECT_TRUE(region.FitsIn(picture.width, picture.height));
            EXPECT_LE(region.outWidth, kWidth + 1);
            EXPECT_LE(region.outHeight, kHeight + 1);
            if (!placement.tiled) {
                // On the screen, give or take the parts of one scaled pixel at its edges.
                const int slackX = std::max(2, placement.width / region.width + 2);
                const int slackY = std::max(2, placement.height / region.height + 2);
                EXPECT_GE(placement.left, -slackX);
                EXPECT_GE(placement.top, -slackY);
                EXPECT_LE(placement.left + placement.width, kWidth + slackX);
                EXPECT_LE(placement.top + placement.height, kHeight + slackY);
            }
        }
    }
}

} // namespace
} // namespace zarvo

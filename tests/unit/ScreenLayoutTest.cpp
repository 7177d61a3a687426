/*
 * Checks the screen layout helpers: OrderScreens turns the screens as reported into a sorted list
 * without mirrors or empty areas, and ScreenAt, PictureScreenOf and BoundsOf then work on that
 * list. Each ScreenArea is written as left, top, width, height and name, so every case reads as a
 * rectangle.
 */
#include "common/ScreenLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarvo {
namespace {

// Joins the names in list order, so a whole ordering compares as one string such as "ab".
std::string Names(const std::vector<ScreenArea>& screens) {
    std::string names;
    for (const ScreenArea& screen : screens) {
        names += screen.name;
    }
    return names;
}

// A mirror with the very same rectangle keeps only the one reported first, and areas with zero
// width or negative height are dropped while a 10 by 10 one stays.
TEST(ScreenLayoutTest, ScreensGoLeftToRightThenTopToBottomAndMirrorsCountOnce) {
    const struct {
        const char* what;
        std::vector<ScreenArea> reported;
        std::string order;
    } cases[] = {
        {"side by side, reported right first", {{1920, 0, 1080, 1920, "b"}, {0, 0, 1920, 1080, "a"}}, "ab"},
        {"stacked", {{0, 1080, 1920, 1080, "b"}, {0, 0, 1920, 1080, "a"}}, "ab"},
        {"left of the origin", {{0, 0, 800, 600, "b"}, {-1024, 0, 1024, 768, "a"}}, "ab"},
        {"a mirror", {{0, 0, 800, 600, "a"}, {800, 0, 800, 600, "c"}, {0, 0, 800, 600, "b"}}, "ac"},
        {"same corner, other size", {{0, 0, 1024, 768, "b"}, {0, 0, 800, 600, "a"}}, "ab"},
        {"no area", {{0, 0, 0, 600, "a"}, {10, 0, 800, -1, "b"}, {5, 5, 10, 10, "c"}}, "c"},
        {"none", {}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Names(OrderScreens(c.reported)), c.order) << c.what;
    }
}

TEST(ScreenLayoutTest, APointBelongsToTheScreenThatHoldsItOrTheNearest) {
    // The right and bottom edges belong to the next screen, so x 1920 is screen 1. For (100,
    // 1500), below screen 0, the gap is 421 down to screen 0 against 1820 across to screen 1, so
    // screen 0 is the nearest.
    const std::vector<ScreenArea> screens = {{0, 0, 1920, 1080, {}}, {1920, 0, 1080, 1920, {}}};
    const struct {
        int x, y, screen;
    } cases[] = {{0, 0, 0},      {1919, 1079, 0}, {1920, 0, 1}, {2999, 1919, 1},
                 {100, 1500, 0}, {1900, 1500, 1}, {-50, 10, 0}, {5000, 10, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(ScreenAt(screens, c.x, c.y), c.screen) << c.x << "," << c.y;
    }
    EXPECT_EQ(ScreenAt({}, 0, 0), -1);
}

TEST(ScreenLayoutTest, AReportedScreenShowsThePictureOfItsPlace) {
    const std::vector<ScreenArea> reported = {
        {1920, 0, 1080, 1920, "b"}, {0, 0, 1920, 1080, "a"}, {0, 0, 1920, 1080, "mirror of a"}};
    // Pictures are indexed in the ordered list, so the mirror gets picture 0 like "a", and an area
    // outside every screen goes to the nearest one.
    const std::vector<ScreenArea> ordered = OrderScreens(reported);
    const struct {
        ScreenArea screen;
        int picture;
    } cases[] = {
        {reported[0], 1},
        {reported[1], 0},
        {reported[2], 0},
        {{1920, 100, 800, 600, "inside b"}, 1},
        {{-800, 0, 800, 600, "left of everything"}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PictureScreenOf(ordered, c.screen), c.picture) << c.screen.name;
    }
    EXPECT_EQ(PictureScreenOf({}, reported[0]), -1);
}

TEST(ScreenLayoutTest, TheBoundsHoldEveryScreen) {
    // Left is the least left edge, -1024; the width runs to the right edge 1920, giving 2944; the
    // height reaches the lower of the bottoms, 1080 against 200 + 768 = 968.
    const LayoutBounds bounds = BoundsOf({{-1024, 200, 1024, 768, {}}, {0, 0, 1920, 1080, {}}});
    EXPECT_EQ(bounds.left, -1024);
    EXPECT_EQ(bounds.top, 0);
    EXPECT_EQ(bounds.width, 2944);
    EXPECT_EQ(bounds.height, 1080);
    EXPECT_EQ(BoundsOf({}).width, 0);
}

} // namespace
} // namespace zarvo

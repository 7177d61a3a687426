#include "platform/linux/desktops/X11RootDesktop.h"

#include "common/PathText.h"
#include "unit/linux/DesktopTestSupport.h"
#include "unit/linux/PrivateXvfb.h"
#include "unit/linux/X11TestDisplay.h"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

using namespace desktoptest;

class X11RootDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PrivateXvfb::Available()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        xvfb_ = std::make_unique<PrivateXvfb>("320x240x24");
        ASSERT_FALSE(xvfb_->name().empty());
        x_ = std::make_unique<X11TestDisplay>(xvfb_->name());
        ASSERT_TRUE(x_->IsOpen());
    }

    X11RootDesktop MakeDesktop() { return X11RootDesktop(xvfb_->name(), WallpaperStateFile(dir_.path() / "state")); }

    // The root window as a picture, to look at single pixels.
    Picture Root() {
        Picture picture{0, 0, {}};
        picture.pixels = x_->RootPixels(&picture.width, &picture.height);
        return picture;
    }

    TempDir dir_;
    std::unique_ptr<PrivateXvfb> xvfb_;
    std::unique_ptr<X11TestDisplay> x_;
};

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift <= 16; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) {
            return false;
        }
    }
    return true;
}

// A 2 x 2 block picture of 8-pixel blocks, as BMP and as baseline and
// progressive JPEG (which may shift colours a little).
struct Format {
    const char* name;
    std::string (*encode)(const Picture&);
    int tolerance;
};

class X11RootPlacement : public X11RootDesktopTest, public ::testing::WithParamInterface<Format> {};

TEST_P(X11RootPlacement, RootShowsThePictureForCenterTileAndStretch) {
    const Picture picture = Blocks({{kRed, kGreen}, {kBlue, kWhite}}, 8);
    const auto file = dir_.path() / (std::string("picture.") + GetParam().name);
    WriteWholeFile(file, GetParam().encode(picture));
    const int tolerance = GetParam().tolerance;
    auto desktop = MakeDesktop();

    struct Expectation {
        int position;
        int x, y;
        std::uint32_t color;
    };
    // The picture is 16 x 16 on a 320 x 240 screen: centred it spans
    // 152..167 x 112..127; tiled it repeats every 16 pixels; stretched each
    // block covers a quarter of the screen.
    const Expectation cases[] = {
        {0, 154, 114, kRed},  {0, 165, 114, kGreen}, {0, 154, 125, kBlue},  {0, 165, 125, kWhite}, {0, 10, 10, 0},
        {1, 2, 2, kRed},      {1, 18, 2, kRed},      {1, 29, 13, kWhite},   {1, 309, 237, kBlue},  {2, 40, 40, kRed},
        {2, 280, 40, kGreen}, {2, 40, 200, kBlue},   {2, 280, 200, kWhite},
    };
    for (int position : {0, 1, 2}) {
        ASSERT_TRUE(desktop.SetWallpaper(file, position)) << position;
        const Picture root = Root();
        ASSERT_EQ(root.width, 320);
        for (const auto& c : cases) {
            if (c.position == position) {
                EXPECT_TRUE(Near(root.At(c.x, c.y), c.color, tolerance))
                    << "position " << position << " at " << c.x << "," << c.y << ": " << std::hex << root.At(c.x, c.y);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, X11RootPlacement,
    ::testing::Values(Format{"bmp", &BmpBytes, 0}, Format{"jpg", [](const Picture& p) { return JpegBytes(p); }, 8},
                      Format{"progressive", [](const Picture& p) { return JpegBytes(p, JpegCoding::Progressive); }, 8}),
    [](const auto& formatInfo) { return std::string(formatInfo.param.name); });

TEST_P(X11RootPlacement, APictureLargerThanTheScreenShowsTheRightPartForEveryPosition) {
    // 4 x 4 blocks of 100 pixels, each of its own colour, on the 320 x 240
    // screen: only part of the picture is decoded for most positions, and
    // what shows must be the part each position puts on the screen.
    std::vector<std::vector<std::uint32_t>> colors(4, std::vector<std::uint32_t>(4));
    for (std::uint32_t row = 0; row < 4; ++row) {
        for (std::uint32_t column = 0; column < 4; ++column) {
            colors[row][column] = (column * 80 + 15) << 16 | (row * 80 + 15) << 8 | 0x80;
        }
    }
    const auto block = [&](int column, int row) {
        return colors[static_cast<size_t>(row)][static_cast<size_t>(column)];
    };
    const auto file = dir_.path() / (std::string("large.") + GetParam().name);
    WriteWholeFile(file, GetParam().encode(Blocks(colors, 100)));
    auto desktop = MakeDesktop();

    const struct {
        int position;
        int x, y;
        std::uint32_t color;
    } cases[] = {
        // Centred: the picture's (40, 80) is the screen's top-left corner.
        {0, 5, 5, block(0, 0)},
        {0, 64, 24, block(1, 1)}, // 4 pixels into the block: the decoded part starts where it should
        {0, 160 - 20, 120 - 20, block(1, 1)},
        {0, 160 + 20, 120 + 20, block(2, 2)},
        {0, 315, 235, block(3, 3)},
        // Tiled: the picture's top-left corner, unscaled.
        {1, 5, 5, block(0, 0)},
        {1, 250, 150, block(2, 1)},
        {1, 315, 235, block(3, 2)},
        // Stretched: every block, squeezed.
        {2, 10, 10, block(0, 0)},
        {2, 310, 230, block(3, 3)},
        {2, 100, 80, block(1, 1)},
        // Fit: 240 x 240 from x = 40, black beside it.
        {3, 10, 120, 0},
        {3, 45, 5, block(0, 0)},
        {3, 275, 235, block(3, 3)},
        // Fill: 320 x 320 from y = -40.
        {4, 5, 5, block(0, 0)},
        {4, 100, 100, block(1, 1)},
        {4, 315, 235, block(3, 3)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(desktop.SetWallpaper(file, c.position)) << c.position;
        const Picture root = Root();
        EXPECT_TRUE(Near(root.At(c.x, c.y), c.color, GetParam().tolerance))
            << "position " << c.position << " at " << c.x << "," << c.y << ": " << std::hex << root.At(c.x, c.y)
            << " instead of " << c.color;
    }
}

TEST_F(X11RootDesktopTest, APictureThatFailedIsNotReadAgainUntilItChanges) {
    const auto file = dir_.path() / "later.bmp";
    const std::string good = BmpBytes(Blocks({{kGreen}}, 4));
    WriteWholeFile(file, std::string(good.size(), 'x'));
    const auto written = std::filesystem::last_write_time(file);
    auto desktop = MakeDesktop();
    ASSERT_FALSE(desktop.SetWallpaper(file, 0));

    // The same size and time: taken for the picture that failed, unread.
    WriteWholeFile(file, good);
    std::filesystem::last_write_time(file, written);
    EXPECT_FALSE(desktop.SetWallpaper(file, 0));
    // Written anew: read again.
    std::filesystem::last_write_time(file, written + std::chrono::seconds(1));
    EXPECT_TRUE(desktop.SetWallpaper(file, 0));
    EXPECT_EQ(Root().At(160, 120), kGreen);
}

// A root picture composed ahead is shown as it was made while the file is as
// it was read; a file written anew since is not shown from the old pixels,
// and a picture that cannot be read is found when it is prepared.
TEST_F(X11RootDesktopTest, APreparedPictureIsShownOnlyWhileItsFileIsAsItWasRead) {
    const auto file = dir_.path() / "next.bmp";
    WriteWholeFile(file, BmpBytes(Blocks({{kRed}}, 4)));
    auto desktop = MakeDesktop();
    const auto prepared = desktop.Prepare({file}, 2);
    ASSERT_NE(prepared, nullptr);
    EXPECT_EQ(desktop.ShowPrepared(*prepared), SetOutcome::Set);
    EXPECT_EQ(Root().At(160, 120), kRed);

    const auto again = desktop.Prepare({file}, 2);
    ASSERT_NE(again, nullptr);
    WriteWholeFile(file, BmpBytes(Blocks({{kGreen, kGreen}}, 4)));
    EXPECT_FALSE(desktop.ShowPrepared(*again)) << "the file changed after it was read";
    EXPECT_EQ(Root().At(160, 120), kRed);

    const auto broken = dir_.path() / "broken.bmp";
    WriteWholeFile(broken, "BM not a picture");
    EXPECT_EQ(desktop.Prepare({broken}, 2), nullptr);
    EXPECT_EQ(desktop.Apply(broken, 2), SetOutcome::Unreadable) << "its turn fails as it would have";
}

TEST_F(X11RootDesktopTest, FitAndFillKeepTheAspect) {
    // 32 x 16: fit leaves black bands above and below, fill crops the sides.
    const Picture picture = Blocks({{kRed, kGreen}}, 16);
    const auto file = dir_.path() / "wide.bmp";
    WriteWholeFile(file, BmpBytes(picture));
    auto desktop = MakeDesktop();

    ASSERT_TRUE(desktop.SetWallpaper(file, 3));
    Picture root = Root();
    EXPECT_EQ(root.At(160, 10), 0u); // 320 x 160 centred: rows 40..199
    EXPECT_EQ(root.At(10, 120), kRed);
    EXPECT_EQ(root.At(310, 120), kGreen);

    ASSERT_TRUE(desktop.SetWallpaper(file, 4));
    root = Root();
    EXPECT_EQ(root.At(160 - 20, 5), kRed); // 480 x 240, sides cropped
    EXPECT_EQ(root.At(160 + 20, 235), kGreen);
    EXPECT_EQ(root.At(0, 0), kRed);
}

TEST_F(X11RootDesktopTest, PublishesThePixmapAndFreesThePreviousOne) {
    const auto file = dir_.path() / "p.bmp";
    WriteWholeFile(file, BmpBytes(Blocks({{kBlue}}, 4)));
    auto desktop = MakeDesktop();

    ASSERT_TRUE(desktop.SetWallpaper(file, 1));
    const unsigned long first = x_->RootPixmapProperty("_XROOTPMAP_ID");
    ASSERT_NE(first, 0u);
    EXPECT_EQ(x_->RootPixmapProperty("ESETROOT_PMAP_ID"), first);
    // The pixmap outlived the connection that made it.
    EXPECT_EQ(x_->PixmapWidth(first), 320u);

    ASSERT_TRUE(desktop.SetWallpaper(file, 0));
    const unsigned long second = x_->RootPixmapProperty("_XROOTPMAP_ID");
    EXPECT_NE(second, first);
    EXPECT_EQ(x_->PixmapWidth(second), 320u);
    EXPECT_EQ(x_->PixmapWidth(first), 0u);
}

TEST_F(X11RootDesktopTest, ReadsBackWhatItSetAndRefusesWhatItCannotShow) {
    auto desktop = MakeDesktop();
    WString path;
    std::uint32_t style = 99;
    EXPECT_FALSE(desktop.GetWallpaper(&path, &style));
    EXPECT_EQ(style, 99u);

    const auto file = dir_.path() / "odd name 'with' \"quotes\".bmp";
    WriteWholeFile(file, BmpBytes(Blocks({{kGreen}}, 2)));
    ASSERT_TRUE(desktop.SetWallpaper(file, 7)); // unknown position: centred
    ASSERT_TRUE(desktop.GetWallpaper(&path, &style));
    EXPECT_EQ(path, PathToText(file));
    EXPECT_EQ(style, 7u);

    const auto text = dir_.path() / "not-a-picture.jpg";
    WriteWholeFile(text, "hello");
    EXPECT_EQ(desktop.Apply(text, 0), SetOutcome::Unreadable);
    EXPECT_EQ(desktop.Apply(dir_.path() / "missing.bmp", 0), SetOutcome::Unreadable);
    X11RootDesktop nowhere("", WallpaperStateFile(dir_.path() / "state2"));
    ScopedEnv env;
    env.Set("DISPLAY", ":999999");
    EXPECT_EQ(nowhere.Apply(file, 0), SetOutcome::NoDesktop);
}

} // namespace
} // namespace zarvo

// A picture for each screen on the desktops that keep one for each, through
// their own components: headless sway with two outputs, what each shows read
// back with grim.
#include "common/PathText.h"
#include "platform/linux/desktops/ProcessRunner.h"
#include "platform/linux/desktops/SnapshotDesktop.h"
#include "platform/linux/desktops/SwayDesktop.h"
#include "unit/linux/DesktopTestSupport.h"
#include "unit/linux/HeadlessCompositor.h"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

using namespace desktoptest;
using test::HeadlessCompositor;
namespace fs = std::filesystem;

bool Installed(const std::string& program) {
    return ProcessRunner::Run({"sh", "-c", "command -v \"$0\"", program}).Succeeded();
}

// A landscape output left of a portrait one; the user's backgrounds are a
// colour for every output and another of its own for the second.
constexpr char kSwayConfig[] = "output HEADLESS-1 resolution 640x480 position 0 0\n"
                               "output HEADLESS-2 resolution 480x640 position 640 0\n"
                               "output * bg #112233 solid_color\n"
                               "output HEADLESS-2 bg #445566 solid_color\n";

TEST(EachScreenDesktop, SwayShowsEachOutputsOwnPictureAndPutsTheUsersBack) {
    TempDir dir;
    ScopedEnv env;
    HeadlessCompositor sway(HeadlessCompositor::Kind::Sway, kSwayConfig, 2);
    if (const std::string why = sway.Start(env); !why.empty()) {
        GTEST_SKIP() << why;
    }
    if (!Installed("swaybg")) {
        GTEST_SKIP() << "swaybg is not installed";
    }
    env.Set("SWAYSOCK", sway.SwaySocket());
    // Whether the output soon shows that colour all over; swaybg blends a
    // stretched picture's edges, so it is looked at away from them.
    const auto showsOnly = [&](const std::string& output, std::uint32_t colour) {
        return sway.ShowsSoon(output, [&](const RgbImage& seen) {
            for (const int quarter : {1, 2, 3}) {
                if (seen.At(seen.width * quarter / 4, seen.height * quarter / 4) != colour ||
                    seen.At(seen.width * quarter / 4, seen.height * (4 - quarter) / 4) != colour) {
                    return false;
                }
            }
            return true;
        });
    };
    ASSERT_TRUE(showsOnly("HEADLESS-1", 0x112233));
    ASSERT_TRUE(showsOnly("HEADLESS-2", 0x445566));

    // swaybg runs as sway's user: the pictures sit where it can read them.
    const auto red = sway.Folder() / "red.bmp";
    const auto blue = sway.Folder() / "blue.bmp";
    WriteWholeFile(red, BmpBytes(Blocks({{0xFF0000}}, 8)));
    WriteWholeFile(blue, BmpBytes(Blocks({{0x0000FF}}, 8)));
    const auto state = dir.path() / "state";
    SnapshotDesktop desktop(std::make_unique<SwayDesktop>(WallpaperStateFile(state / "wallpaper-state"), state), state);
    ASSERT_TRUE(desktop.RecordState(false));
    EXPECT_EQ(desktop.Screens(),
              (std::vector<ScreenArea>{{0, 0, 640, 480, "HEADLESS-1"}, {640, 0, 480, 640, "HEADLESS-2"}}));

    ASSERT_EQ(desktop.ApplyEach({red, blue}, 2), SetOutcome::Set);
    EXPECT_TRUE(showsOnly("HEADLESS-1", 0xFF0000));
    EXPECT_TRUE(showsOnly("HEADLESS-2", 0x0000FF));
    WString path;
    std::uint32_t style = 0;
    ASSERT_TRUE(desktop.GetWallpaper(&path, &style));
    EXPECT_EQ(path, PathToText(red));
    EXPECT_EQ(style, 2u);

    // Each output's own setting gives way to the user's again, the second's
    // to its own colour, the first's to the one of every output.
    EXPECT_EQ(desktop.RestoreState(), RestoreOutcome::Restored);
    EXPECT_TRUE(showsOnly("HEADLESS-1", 0x112233));
    EXPECT_TRUE(showsOnly("HEADLESS-2", 0x445566));
}

} // namespace
} // namespace zarvo

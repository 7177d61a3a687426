// A picture for each screen on the desktops that keep one for each, through
// their own components: headless sway with two outputs, what each shows read
// back with grim; xfconfd on a private session bus, told of two monitors;
// the stand-in for plasmashell, which runs the shell's scripts, with two
// screens; LXDE without its desktop program on an Xvfb of two Xinerama heads.
#include "common/PathText.h"
#include "platform/linux/desktops/PcmanfmDesktop.h"
#include "platform/linux/desktops/ProcessRunner.h"
#include "platform/linux/desktops/SnapshotDesktop.h"
#include "platform/linux/desktops/SwayDesktop.h"
#include "platform/linux/desktops/XfceDesktop.h"
#ifdef ZARVO_HAVE_PLASMA
#include "platform/linux/desktops/FileUri.h"
#include "platform/linux/desktops/plasma/PlasmaDesktop.h"
#endif
#include "unit/linux/DesktopTestSupport.h"
#include "unit/linux/HeadlessCompositor.h"
#include "unit/linux/PlasmaShellStandIn.h"
#include "unit/linux/PrivateSessionBus.h"
#include "unit/linux/PrivateXvfb.h"
#include "unit/linux/X11TestDisplay.h"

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

constexpr char kXfceChannel[] = "xfce4-desktop";

std::string XfceList() {
    return ProcessRunner::Run({"xfconf-query", "-c", kXfceChannel, "-l", "-v"}).output;
}

std::string XfceProperty(const std::string& property) {
    std::string value = ProcessRunner::Run({"xfconf-query", "-c", kXfceChannel, "-p", property}).output;
    if (!value.empty() && value.back() == '\n') {
        value.pop_back();
    }
    return value;
}

TEST(EachScreenDesktop, XfceMonitorsKeepTheirOwnPictureOnEveryWorkspaceAndTheUsersComesBack) {
    if (!PrivateSessionBus::Available() || !Installed("xfconf-query")) {
        GTEST_SKIP() << "dbus-daemon or xfconf-query is not installed";
    }
    TempDir dir;
    ScopedEnv env;
    env.Set("HOME", dir.path().native());
    env.Set("XDG_CONFIG_HOME", (dir.path() / "config").native());
    env.Unset("DBUS_SESSION_BUS_ADDRESS");
    env.Unset("DISPLAY");
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().empty());
    // The user's: two workspaces' pictures on the first monitor, three on
    // the whole screen; the second monitor has none yet.
    const std::string base = "/backdrop/screen0/monitor";
    const std::string user[] = {base + "DP-1/workspace0", base + "DP-1/workspace1", base + "screen/workspace0",
                                base + "screen/workspace1", base + "screen/workspace2"};
    for (const auto& folder : user) {
        ASSERT_TRUE(ProcessRunner::Run({"xfconf-query", "-c", kXfceChannel, "-p", folder + "/last-image", "-n", "-t",
                                        "string", "-s", "/theirs" + folder + ".jpg"})
                        .Succeeded());
    }
    const std::string before = XfceList();

    auto xfce = std::make_unique<XfceDesktop>(std::string());
    // As RandR reports them: the second monitor, right of the first, first.
    xfce->SetScreenSource([] {
        return std::vector<ScreenArea>{{1920, 0, 1080, 1920, "HDMI-2"}, {0, 0, 1920, 1080, "DP-1"}};
    });
    SnapshotDesktop desktop(std::move(xfce), dir.path() / "state");
    EXPECT_EQ(desktop.Screens(),
              (std::vector<ScreenArea>{{0, 0, 1920, 1080, "DP-1"}, {1920, 0, 1080, 1920, "HDMI-2"}}));
    ASSERT_TRUE(desktop.RecordState(false));
    const auto first = dir.path() / "first.bmp";
    const auto second = dir.path() / "second.bmp";
    WriteWholeFile(first, BmpBytes(Blocks({{0xFF0000}}, 8)));
    WriteWholeFile(second, BmpBytes(Blocks({{0x0000FF}}, 8)));
    ASSERT_EQ(desktop.ApplyEach({first, second}, 3), SetOutcome::Set);

    const struct {
        std::string folder;
        fs::path picture;
    } expected[] = {{base + "DP-1/workspace0", first},    {base + "DP-1/workspace1", first},
                    {base + "HDMI-2/workspace0", second}, {base + "screen/workspace0", first},
                    {base + "screen/workspace1", first},  {base + "screen/workspace2", first}};
    for (const auto& c : expected) {
        EXPECT_EQ(XfceProperty(c.folder + "/last-image"), c.picture.native()) << c.folder;
        EXPECT_EQ(XfceProperty(c.folder + "/image-style"), "4") << c.folder;
    }
    WString path;
    std::uint32_t style = 0;
    ASSERT_TRUE(desktop.GetWallpaper(&path, &style));
    EXPECT_EQ(path, PathToText(first));
    EXPECT_EQ(style, 3u);

    EXPECT_EQ(desktop.RestoreState(), RestoreOutcome::Restored);
    EXPECT_EQ(XfceList(), before);
}

// Without its desktop program LXDE shows the root window's picture, composed
// of each monitor's own. Xvfb lays its two heads over each other from the
// same corner: the taller one is first, the wider one drawn over it.
TEST(EachScreenDesktop, LxdeWithoutItsDesktopProgramComposesTheRootOfEachHeadsPicture) {
    if (!PrivateXvfb::Available()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    TempDir dir;
    PrivateXvfb xvfb("640x480x24", {"-screen", "1", "480x640x24", "+xinerama"});
    ASSERT_FALSE(xvfb.name().empty());
    ScopedEnv env;
    env.Set("DISPLAY", xvfb.name());
    const auto state = dir.path() / "state";
    SnapshotDesktop desktop(
        std::make_unique<PcmanfmDesktop>(PcmanfmDesktop::Flavor::Gtk,
                                         X11RootDesktop(xvfb.name(), WallpaperStateFile(state / "wallpaper-state"))),
        state);
    ASSERT_EQ(desktop.Screens(), (std::vector<ScreenArea>{{0, 0, 480, 640, {}}, {0, 0, 640, 480, {}}}));
    const auto red = dir.path() / "red.bmp";
    const auto blue = dir.path() / "blue.bmp";
    WriteWholeFile(red, BmpBytes(Blocks({{0xFF0000}}, 8)));
    WriteWholeFile(blue, BmpBytes(Blocks({{0x0000FF}}, 8)));
    ASSERT_EQ(desktop.ApplyEach({red, blue}, 2), SetOutcome::Set);
    X11TestDisplay x(xvfb.name());
    int width = 0;
    int height = 0;
    const auto root = x.RootPixels(&width, &height);
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 640);
    const auto at = [&](int px, int py) { return root[static_cast<std::size_t>(py * width + px)]; };
    EXPECT_EQ(at(100, 600), 0xFF0000u) << "the taller head alone";
    EXPECT_EQ(at(100, 100), 0x0000FFu) << "both heads";
    EXPECT_EQ(at(600, 100), 0x0000FFu) << "the wider head alone";
}

#ifdef ZARVO_HAVE_PLASMA
// What each desktop shows: its plugin and that plugin's configuration.
std::string PlasmaShows(const fs::path& desktops) {
    return ProcessRunner::Run({"node", "-e",
                               "const d = JSON.parse(require('fs').readFileSync(process.argv[1], 'utf8'));"
                               "console.log(JSON.stringify(d.map(x => [x.id, x.wallpaperPlugin,"
                               " x.config['Wallpaper/' + x.wallpaperPlugin + '/General']])));",
                               desktops.native()})
        .output;
}

TEST(EachScreenDesktop, PlasmaDesktopsShowTheirScreensOwnPictureAndTheUsersComesBack) {
    if (const std::string why = PlasmaShellStandIn::Missing(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    TempDir dir;
    ScopedEnv env;
    env.Unset("DBUS_SESSION_BUS_ADDRESS");
    // The shell's screen 0 is right of its screen 1. A desktop on each, a
    // slideshow and a plain colour; one of another activity on no screen.
    const auto screens = dir.path() / "screens.json";
    const auto desktops = dir.path() / "desktops.json";
    WriteWholeFile(screens, "[[1920, 0, 1080, 1920], [0, 0, 1920, 1080]]");
    WriteWholeFile(desktops, R"([
 {"id": 1, "screen": 0, "wallpaperPlugin": "org.kde.slideshow",
  "config": {"Wallpaper/org.kde.slideshow/General": {"SlidePaths": "/slides", "SlideInterval": 600}}},
 {"id": 2, "screen": 1, "wallpaperPlugin": "org.kde.color",
  "config": {"Wallpaper/org.kde.color/General": {"Color": "0,0,255"}}},
 {"id": 3, "wallpaperPlugin": "org.kde.image",
  "config": {"Wallpaper/org.kde.image/General": {"Image": "file:///old.jpg", "FillMode": 6}}}
])");
    PlasmaShellStandIn shell(desktops, screens);
    ASSERT_TRUE(shell.Started());
    const std::string before = PlasmaShows(desktops);

    SnapshotDesktop desktop(std::make_unique<PlasmaDesktop>(), dir.path() / "state");
    EXPECT_EQ(desktop.Screens(), (std::vector<ScreenArea>{{0, 0, 1920, 1080, "1"}, {1920, 0, 1080, 1920, "0"}}));
    ASSERT_TRUE(desktop.RecordState(false));
    const auto left = dir.path() / "left.bmp";
    const auto right = dir.path() / "right.bmp";
    WriteWholeFile(left, BmpBytes(Blocks({{0xFF0000}}, 8)));
    WriteWholeFile(right, BmpBytes(Blocks({{0x0000FF}}, 8)));
    ASSERT_EQ(desktop.ApplyEach({left, right}, 4), SetOutcome::Set);

    const auto shown = [](const fs::path& picture) {
        return "\"org.kde.image\",{\"Image\":\"" + FileUri::FromPath(picture.native()) + "\",\"FillMode\":2}";
    };
    EXPECT_EQ(PlasmaShows(desktops), "[[1," + shown(right) + "],[2," + shown(left) + "],[3," + shown(left) + "]]\n");
    WString path;
    std::uint32_t style = 0;
    ASSERT_TRUE(desktop.GetWallpaper(&path, &style));
    EXPECT_EQ(path, PathToText(left));
    EXPECT_EQ(style, 4u);

    EXPECT_EQ(desktop.RestoreState(), RestoreOutcome::Restored);
    EXPECT_EQ(PlasmaShows(desktops), before);
}
#endif

} // namespace
} // namespace zarvo

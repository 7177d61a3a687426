// The GNOME family shows a picture for each screen only as one picture of the
// whole layout spanned over every screen: it is composed in the private state
// folder, each screen's picture at that screen's place, and set with the
// "spanned" option (light and dark alike), in real dconf.
#include "platform/linux/desktops/FileUri.h"
#include "platform/linux/desktops/GSettingsDesktop.h"
#include "platform/linux/desktops/ProcessRunner.h"
#include "platform/linux/desktops/SnapshotDesktop.h"
#include "platform/linux/images/ImageLoader.h"
#include "unit/linux/DesktopTestSupport.h"
#include "unit/linux/PrivateSessionBus.h"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

using namespace desktoptest;
namespace fs = std::filesystem;

std::string Get(const std::string& schema, const std::string& key) {
    std::string printed = ProcessRunner::Run({"gsettings", "get", schema, key}).output;
    while (!printed.empty() && (printed.back() == '\n' || printed.back() == '\'')) {
        printed.pop_back();
    }
    return printed.empty() || printed.front() != '\'' ? printed : printed.substr(1);
}

std::optional<RgbImage> Whole(const fs::path& file) {
    return ImageLoader::Load(file, {[](int width, int height) -> std::optional<PictureRegion> {
                                        return PictureRegion{0, 0, width, height, width, height};
                                    },
                                    std::size_t{1} << 26, std::int64_t{1} << 24});
}

TEST(SpannedLayout, TheGnomeFamilySpansOnePictureOfTheWholeLayout) {
    if (!PrivateSessionBus::Available() || !ProcessRunner::Run({"gsettings", "--version"}).Succeeded() ||
        !fs::exists("/usr/libexec/dconf-service")) {
        GTEST_SKIP() << "dbus-daemon, gsettings or dconf-service is not installed";
    }
    TempDir dir;
    ScopedEnv env;
    env.Set("XDG_CONFIG_HOME", (dir.path() / "config").native());
    env.Unset("GSETTINGS_BACKEND");
    env.Unset("DBUS_SESSION_BUS_ADDRESS");
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().empty());
    const fs::path red = dir.path() / "red.bmp";
    const fs::path blue = dir.path() / "blue.bmp";
    WriteWholeFile(red, BmpBytes(Blocks({{0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000}}, 16)));
    WriteWholeFile(blue, BmpBytes(Blocks({{0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF}}, 16)));
    // A landscape screen left of the origin and lower, a portrait one at it:
    // a 1120x640 layout, the strip above the left screen on no screen.
    const std::vector<ScreenArea> screens = OrderScreens({{0, 0, 480, 640, "right"}, {-640, 100, 640, 480, "left"}});

    const struct {
        GSettingsDesktop::Flavor flavor;
        std::string schema;
        std::vector<std::string> pictureKeys;
    } cases[] = {
        {GSettingsDesktop::Flavor::Gnome, "org.gnome.desktop.background", {"picture-uri", "picture-uri-dark"}},
        {GSettingsDesktop::Flavor::Cinnamon, "org.cinnamon.desktop.background", {"picture-uri"}},
        {GSettingsDesktop::Flavor::Mate, "org.mate.background", {"picture-filename"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.schema);
        auto backEnd = std::make_unique<GSettingsDesktop>(c.flavor);
        backEnd->SetScreenSource([&] { return screens; });
        SnapshotDesktop desktop(std::move(backEnd), dir.path() / "state");
        ASSERT_EQ(desktop.Screens(), screens);
        // Stretched: each screen wholly its own colour.
        ASSERT_EQ(desktop.ApplyEach({red, blue}, 2), SetOutcome::Set);
        EXPECT_EQ(Get(c.schema, "picture-options"), "spanned");
        std::string shown;
        for (const std::string& key : c.pictureKeys) {
            std::string value = Get(c.schema, key);
            if (key != "picture-filename") {
                value = FileUri::ToPath(value).value_or("not a file: " + value);
            }
            if (shown.empty()) {
                shown = value;
            }
            EXPECT_EQ(value, shown) << key;
        }
        EXPECT_EQ(fs::path(shown).parent_path(), dir.path() / "state") << "composed in the private folder";
        const auto layout = Whole(shown);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->width, 1120);
        EXPECT_EQ(layout->height, 640);
        const struct {
            int x, y;
            std::uint32_t color;
        } spots[] = {{0, 100, 0xFF0000},    {639, 579, 0xFF0000}, {640, 0, 0x0000FF},
                     {1119, 639, 0x0000FF}, {320, 50, 0x000000},  {320, 600, 0x000000}};
        for (const auto& spot : spots) {
            EXPECT_EQ(layout->At(spot.x, spot.y), spot.color) << spot.x << "," << spot.y;
        }
        // The next change is another file: the desktop sees a new name and the shown one is never rewritten.
        const std::string first = Get(c.schema, c.pictureKeys.front());
        ASSERT_EQ(desktop.ApplyEach({blue, red}, 2), SetOutcome::Set);
        EXPECT_NE(Get(c.schema, c.pictureKeys.front()), first);
    }
}

} // namespace
} // namespace zarvo

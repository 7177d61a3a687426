/*
 * Runs a ScanJob end to end against the root window of a private Xvfb. The folder holds two
 * one-colour BMPs, the settings come from a test registry, and a hand-driven clock and dispatcher
 * stand in for time and the event loop. After the scan the centre root pixel must be the first
 * picture's red. After 30 manual clock ticks it must be the second picture's blue, named b.bmp,
 * with no message boxes shown.
 */
#include "engine/ScanJob.h"

#include "host/JobRig.h"
#include "host/TestRegistry.h"
#include "platform/DirectoryReader.h"
#include "platform/linux/desktops/X11RootDesktop.h"
#include "settings/AppSettings.h"
#include "settings/SettingsKeys.h"
#include "unit/linux/DesktopTestSupport.h"
#include "unit/linux/PrivateXvfb.h"
#include "unit/linux/X11TestDisplay.h"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

using namespace std::chrono_literals;

// Samples the middle pixel of the row-major root image at height / 2 * width + width / 2; for
// 64x48 that is 24 * 64 + 32 = 1568. An empty read gives 0xFFFFFFFF, which matches neither colour
// the test expects.
std::uint32_t CentrePixel(desktoptest::X11TestDisplay& x) {
    int width = 0;
    int height = 0;
    const auto pixels = x.RootPixels(&width, &height);
    return pixels.empty() ? 0xFFFFFFFFu : pixels[static_cast<std::size_t>(height / 2 * width + width / 2)];
}

// The whole road on a real X11 desktop: scan, first image, countdown, next image.
TEST(ScanJobX11Test, FirstImageThenTheNextWhenTheCountdownRunsOut) {
    // The mode string asks for a 64x48 screen at depth 24. An empty display name means no server
    // came up, so the test is skipped rather than failed.
    desktoptest::PrivateXvfb xvfb("64x48x24");
    if (xvfb.name().empty()) {
        GTEST_SKIP() << "no Xvfb here";
    }
    desktoptest::X11TestDisplay x(xvfb.name());
    ASSERT_TRUE(x.IsOpen());

    test::JobRig rig;
    const auto folder = rig.dir / "pictures";
    std::filesystem::create_directories(folder);
    desktoptest::WriteWholeFile(folder / "a.bmp", desktoptest::BmpBytes(desktoptest::Blocks({{0xFF0000}}, 8)));
    desktoptest::WriteWholeFile(folder / "b.bmp", desktoptest::BmpBytes(desktoptest::Blocks({{0x0000FF}}, 8)));

    X11RootDesktop desktop(xvfb.name(), WallpaperStateFile(rig.dir / "state"));
    WallpaperApplier applier(desktop, rig.ui, *rig.system, *rig.files);
    test::TestRegistry registry;
    for (const char16_t* name : {keys::Loading, keys::Position, keys::Sort, keys::SubDir}) {
        registry.SetDword(keys::Settings, name, name == keys::Position ? 2u : 0u);
    }
    registry.SetDword(keys::Dirs, keys::Count, 1);
    rig.views.directories = {PathToText(folder)};
    AppSettings settings;
    settings.Hours = 0;
    settings.Minutes = 0;
    auto reader = CreateDirectoryReader();

    ScanJob job(ScanJob::Services{registry.registry(), *reader, applier, rig.ui, rig.dispatcher, rig.clock, rig.resume},
                settings, rig.views.Views());
    ASSERT_TRUE(job.Start());
    // The dispatcher is driven until the scan ends; by then the first picture must already be on
    // the root window and the countdown running.
    ASSERT_TRUE(rig.dispatcher.RunUntil([&] { return !job.IsScanning(); }));
    ASSERT_TRUE(job.IsCounting());
    EXPECT_EQ(CentrePixel(x), 0xFF0000u);

    // "00 : 00 : 29" at once, 29 seconds later "00 : 00 : 00" for one tick,
    // then the change; counted from when the changer sleeps.
    ASSERT_TRUE(rig.clock.AwaitSleeps(1));
    // Pending work is run after each tick so the views keep step with the clock. Tick 29 is the
    // last one before the change, so the picture is still red and the label reads zero; tick 30
    // brings the change that is checked after the loop.
    for (int tick = 1; tick <= 30; ++tick) {
        ASSERT_TRUE(rig.clock.Tick());
        rig.dispatcher.RunPending();
        if (tick == 29) {
            EXPECT_EQ(CentrePixel(x), 0xFF0000u);
            EXPECT_EQ(rig.views.stateTexts.back(), u"00 : 00 : 00");
        }
    }
    EXPECT_EQ(CentrePixel(x), 0x0000FFu);
    EXPECT_EQ(rig.views.currentNames.back(), u"b.bmp");
    EXPECT_TRUE(rig.ui.Boxes().empty());
    // Ending the job and waiting for ended jobs lets its threads finish before the rig, the
    // registry and the display go out of scope.
    job.End();
    ScanJob::WaitForEndedJobs();
}

} // namespace
} // namespace zarvo

// Our own background on compositors that offer the layer shell: headless
// sway with two outputs of different shapes (its IPC socket hidden from the
// program, as a compositor without one looks), phoc, and weston, which offers
// no layer shell. What the outputs show is read back with grim.
#include "platform/linux/desktops/layershell/LayerShellDesktop.h"
#include "host/ChildProcess.h"
#include "host/TempDir.h"
#include "host/linux/ScopedEnv.h"
#include "platform/linux/desktops/ProcessRunner.h"
#include "platform/linux/desktops/layershell/LayerKeeper.h"
#include "unit/linux/DesktopTestSupport.h"
#include "unit/linux/HeadlessCompositor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

namespace zarvo {
namespace {

using namespace desktoptest;
using test::ChildProcess;
using test::HeadlessCompositor;
namespace fs = std::filesystem;

constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kBlack = 0x000000;

// A landscape output beside a portrait one, and no background of sway's own.
constexpr char kTwoOutputs[] = "output HEADLESS-1 resolution 320x240 position 0 0\n"
                               "output HEADLESS-2 resolution 240x320 position 320 0\n";

std::size_t CountOf(const char* folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

// The shared-memory buffers mapped now: what the compositor is shown.
std::size_t MappedBuffers() {
    std::ifstream maps("/proc/self/maps");
    std::size_t count = 0;
    for (std::string line; std::getline(maps, line);) {
        count += line.find("zarvo-background") != std::string::npos ? 1 : 0;
    }
    return count;
}

class LayerShellTest : public ::testing::Test {
protected:
    void StartCompositor(HeadlessCompositor::Kind kind, std::string config = kTwoOutputs, int outputs = 2) {
        env_.Set("XDG_STATE_HOME", (dir_.path() / "state").native());
        compositor_ = std::make_unique<HeadlessCompositor>(kind, std::move(config), outputs);
        const std::string why = compositor_->Start(env_);
        if (!why.empty()) {
            GTEST_SKIP() << why;
        }
        // Half red, half blue, 40 by 20.
        picture_ = compositor_->Folder() / "halves.bmp";
        WriteWholeFile(picture_, BmpBytes(Blocks({{kRed, kBlue}}, 20)));
    }
    std::unique_ptr<LayerShellDesktop> Desktop(fs::path keeper = {}) {
        return std::make_unique<LayerShellDesktop>(std::string(), State(), std::move(keeper));
    }
    fs::path State() const { return dir_.path() / "state" / "zarvo-desktop"; }
    // Whether the output soon shows each colour at its place.
    bool Shows(const std::string& output, const std::vector<std::tuple<int, int, std::uint32_t>>& places) {
        return compositor_->ShowsSoon(output, [&](const RgbImage& seen) {
            for (const auto& [x, y, colour] : places) {
                if (x >= seen.width || y >= seen.height || seen.At(x, y) != colour) {
                    return false;
                }
            }
            return true;
        });
    }

    TempDir dir_;
    ScopedEnv env_;
    std::unique_ptr<HeadlessCompositor> compositor_;
    fs::path picture_;
};

TEST_F(LayerShellTest, EachOutputShowsThePictureAtItsSizeInEachPosition) {
    StartCompositor(HeadlessCompositor::Kind::Sway);
    struct Case {
        int position;
        const char* output;
        std::vector<std::tuple<int, int, std::uint32_t>> places;
    };
    // The 40 by 20 picture, red on the left, on a 320x240 and a 240x320 output.
    const std::vector<Case> cases = {
        {0, "HEADLESS-1", {{150, 120, kRed}, {170, 120, kBlue}, {5, 5, kBlack}}},
        {0, "HEADLESS-2", {{110, 160, kRed}, {130, 160, kBlue}, {5, 5, kBlack}}},
        {1, "HEADLESS-1", {{5, 5, kRed}, {25, 5, kBlue}, {45, 25, kRed}, {285, 225, kRed}}},
        {1, "HEADLESS-2", {{5, 5, kRed}, {25, 5, kBlue}, {45, 305, kRed}}},
        {2, "HEADLESS-1", {{10, 230, kRed}, {310, 10, kBlue}}},
        {2, "HEADLESS-2", {{10, 310, kRed}, {230, 10, kBlue}}},
        {3, "HEADLESS-1", {{10, 120, kRed}, {310, 120, kBlue}, {160, 10, kBlack}}},
        {3, "HEADLESS-2", {{10, 160, kRed}, {230, 160, kBlue}, {120, 10, kBlack}}},
        {4, "HEADLESS-1", {{0, 0, kRed}, {150, 10, kRed}, {170, 10, kBlue}, {319, 239, kBlue}}},
        {4, "HEADLESS-2", {{0, 0, kRed}, {110, 10, kRed}, {130, 10, kBlue}, {239, 319, kBlue}}},
    };
    auto desktop = Desktop();
    for (const auto& c : cases) {
        ASSERT_EQ(desktop->Apply(picture_, c.position), SetOutcome::Set);
        EXPECT_TRUE(Shows(c.output, c.places)) << "position " << c.position << " on " << c.output;
    }
    // A picture that cannot be read leaves the one on show.
    const auto broken = dir_.path() / "broken.bmp";
    WriteWholeFile(broken, "BM not a picture");
    EXPECT_EQ(desktop->Apply(broken, 2), SetOutcome::Unreadable);
    EXPECT_TRUE(Shows(cases.back().output, cases.back().places));
}

TEST_F(LayerShellTest, OutputsThatComeGoOrChangeScaleAreDrawnAgain) {
    StartCompositor(HeadlessCompositor::Kind::Sway);
    auto desktop = Desktop();
    ASSERT_EQ(desktop->Apply(picture_, 2), SetOutcome::Set);
    ASSERT_TRUE(Shows("HEADLESS-1", {{10, 10, kRed}, {310, 10, kBlue}}));

    ASSERT_TRUE(compositor_->Message({"create_output"}));
    EXPECT_TRUE(Shows("HEADLESS-3", {{10, 10, kRed}, {1270, 10, kBlue}}));

    // At scale 2 the output is half as large in surface terms and as many pixels.
    ASSERT_TRUE(compositor_->Message({"output", "HEADLESS-1", "scale", "2"}));
    EXPECT_TRUE(Shows("HEADLESS-1", {{10, 10, kRed}, {310, 230, kBlue}}));

    // An output that goes leaves nothing behind that a change would wait for,
    // and gets the picture on show when it comes back.
    ASSERT_TRUE(compositor_->Message({"output", "HEADLESS-2", "disable"}));
    EXPECT_EQ(desktop->Apply(picture_, 0), SetOutcome::Set);
    ASSERT_TRUE(compositor_->Message({"output", "HEADLESS-2", "enable"}));
    EXPECT_TRUE(Shows("HEADLESS-2", {{110, 160, kRed}, {130, 160, kBlue}, {5, 5, kBlack}}));
}

// The user's own background client draws on the background layer; ours is
// above it whichever started first and whenever it starts again.
TEST_F(LayerShellTest, TheUsersBackgroundStaysUnderneathAndComesBack) {
    StartCompositor(HeadlessCompositor::Kind::Sway);
    if (!ProcessRunner::Run({"sh", "-c", "command -v swaybg"}).Succeeded()) {
        GTEST_SKIP() << "swaybg is not installed";
    }
    // swaybg tells nobody when it has drawn: its protocol log does.
    const auto userBackground = [&](const std::string& colour, const fs::path& log) {
        auto swaybg = std::make_unique<ChildProcess>();
        EXPECT_TRUE(swaybg->Start({"sh", "-c", "exec swaybg -o '*' -c \"$0\" 2>\"$1\"", colour, log.native()},
                                  {"WAYLAND_DEBUG=1"}));
        bool drawn = false;
        for (int tries = 0; tries < 200 && !drawn; ++tries) {
            std::ifstream in(log);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            drawn = text.find(".attach(") != std::string::npos &&
                    text.find(".commit()", text.find(".attach(")) != std::string::npos;
            if (!drawn) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        EXPECT_TRUE(drawn);
        return swaybg;
    };
    auto swaybg = userBackground("#00FF00", dir_.path() / "first.log");
    ASSERT_TRUE(Shows("HEADLESS-1", {{5, 5, 0x00FF00}}));

    auto desktop = Desktop();
    const auto state = desktop->Capture({});
    ASSERT_TRUE(state);
    ASSERT_EQ(desktop->Apply(picture_, 4), SetOutcome::Set);
    EXPECT_TRUE(Shows("HEADLESS-1", {{0, 0, kRed}}));

    // Started again (a configuration reload does that), it does not cover ours.
    swaybg.reset();
    swaybg = userBackground("#445566", dir_.path() / "second.log");
    EXPECT_TRUE(Shows("HEADLESS-1", {{0, 0, kRed}}));
    EXPECT_TRUE(Shows("HEADLESS-2", {{0, 0, kRed}}));

    ASSERT_TRUE(desktop->Put(*state, {}));
    EXPECT_TRUE(Shows("HEADLESS-1", {{0, 0, 0x445566}}));
    EXPECT_TRUE(Shows("HEADLESS-2", {{0, 0, 0x445566}}));
}

TEST_F(LayerShellTest, AKeeperHoldsThePictureUntilTheNextStartTakesItOver) {
    StartCompositor(HeadlessCompositor::Kind::Sway);
    const RgbImage before = compositor_->Shot("HEADLESS-2");
    ASSERT_GT(before.width, 10);
    const auto keeper = ChildProcess::Tool("layer_keeper");
    auto desktop = Desktop(keeper);
    ASSERT_EQ(desktop->Apply(picture_, 2), SetOutcome::Set);
    ASSERT_TRUE(Shows("HEADLESS-2", {{10, 310, kRed}, {230, 10, kBlue}}));
    const auto mark = desktop->Mark();

    desktop.reset();
    const auto kept = LayerKeeper::Running(State());
    ASSERT_TRUE(kept);
    // The keeper's surfaces were up before ours went.
    const RgbImage seen = compositor_->Shot("HEADLESS-2");
    ASSERT_GT(seen.width, 230);
    EXPECT_EQ(seen.At(10, 310), kRed);
    EXPECT_EQ(seen.At(230, 10), kBlue);

    desktop = Desktop(keeper);
    EXPECT_FALSE(LayerKeeper::Running(State()));
    EXPECT_EQ(desktop->Mark(), mark);
    EXPECT_TRUE(Shows("HEADLESS-2", {{10, 310, kRed}, {230, 10, kBlue}}));

    // Putting the user's background back takes the picture away.
    ASSERT_TRUE(desktop->Put(*desktop->Capture({}), {}));
    EXPECT_TRUE(Shows("HEADLESS-2", {{10, 310, before.At(10, 310)}}));
}

TEST_F(LayerShellTest, AKeeperEndsWithTheSession) {
    StartCompositor(HeadlessCompositor::Kind::Sway);
    auto desktop = Desktop(ChildProcess::Tool("layer_keeper"));
    ASSERT_EQ(desktop->Apply(picture_, 0), SetOutcome::Set);
    desktop.reset();
    const auto kept = LayerKeeper::Running(State());
    ASSERT_TRUE(kept);
    compositor_->Stop();
    // It ends once it sees the connection go; a generous bound, never a pace.
    bool gone = false;
    for (int tries = 0; tries < 200 && !gone; ++tries) {
        gone = ::kill(kept->pid, 0) != 0 && !fs::exists(State() / LayerKeeper::kRecordName);
        if (!gone) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    EXPECT_TRUE(gone);
}

TEST_F(LayerShellTest, ACompositorThatGoesAwayIsNoDesktopAndNothingHangs) {
    StartCompositor(HeadlessCompositor::Kind::Sway);
    auto desktop = Desktop();
    ASSERT_EQ(desktop->Apply(picture_, 0), SetOutcome::Set);
    compositor_->Stop();
    EXPECT_EQ(desktop->Apply(picture_, 1), SetOutcome::NoDesktop);
    EXPECT_EQ(desktop->Capture({}), std::nullopt);
}

TEST_F(LayerShellTest, ACompositorWithoutTheLayerShellIsNoDesktop) {
    StartCompositor(HeadlessCompositor::Kind::Weston);
    auto desktop = Desktop();
    EXPECT_EQ(desktop->Apply(picture_, 0), SetOutcome::NoDesktop);
    EXPECT_EQ(desktop->Capture({}), std::nullopt);
}

TEST_F(LayerShellTest, AnotherWlrootsCompositorShowsThePicture) {
    StartCompositor(HeadlessCompositor::Kind::Phoc);
    auto desktop = Desktop();
    ASSERT_EQ(desktop->Apply(picture_, 2), SetOutcome::Set);
    EXPECT_TRUE(Shows("", {{10, 10, kRed}, {1270, 710, kBlue}}));
}

TEST_F(LayerShellTest, AThousandChangesLeaveNoDescriptorOrBufferBehind) {
    StartCompositor(HeadlessCompositor::Kind::Sway);
    const auto other = dir_.path() / "other.bmp";
    WriteWholeFile(other, BmpBytes(Blocks({{kBlue, kRed}}, 20)));
    auto desktop = Desktop();
    ASSERT_EQ(desktop->Apply(picture_, 2), SetOutcome::Set);
    const std::size_t descriptors = CountOf("/proc/self/fd");
    for (int change = 0; change < 1000; ++change) {
        ASSERT_EQ(desktop->Apply(change % 2 == 0 ? other : picture_, change % 5), SetOutcome::Set);
    }
    EXPECT_EQ(CountOf("/proc/self/fd"), descriptors);
    // One buffer on show for each of the two outputs.
    EXPECT_EQ(MappedBuffers(), 2u);
}

} // namespace
} // namespace zarvo

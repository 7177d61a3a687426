// Pictures whose headers claim far more than the screen can show, or than
// their files hold, on a 1024 x 768 screen: each is refused or shown within
// four screens of memory beside its file, and in under a second of processor
// time. Every picture is set by a process of its own, whose peak resident
// size is read.
#include "common/PathText.h"
#include "platform/linux/desktops/ProcessRunner.h"
#include "unit/linux/DesktopTestSupport.h"
#include "unit/linux/EncodedPictures.h"
#include "unit/linux/PrivateXvfb.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zarvo {
namespace {

using namespace desktoptest;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr long kScreenBytes = long{kScreenWidth} * kScreenHeight * 4;

// A real picture's JPEG whose frame header is rewritten to claim another size.
std::string WithClaimedSize(std::string jpeg, int width, int height) {
    for (size_t at = 2; at + 9 < jpeg.size(); ++at) {
        const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
        if (static_cast<unsigned char>(jpeg[at]) == 0xFF && (marker == 0xC0 || marker == 0xC2 || marker == 0xC9)) {
            jpeg[at + 5] = static_cast<char>(height >> 8);
            jpeg[at + 6] = static_cast<char>(height & 0xFF);
            jpeg[at + 7] = static_cast<char>(width >> 8);
            jpeg[at + 8] = static_cast<char>(width & 0xFF);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// A 24-bit BMP whose header is valid for width x height and whose pixels are
// all there, as a sparse file that takes no room on the disk.
void WriteSparseBmp(const std::filesystem::path& file, int width, int height) {
    std::string header = BmpBytes(Picture{1, 1, {0}}).substr(0, 54);
    const std::uint64_t stride = (std::uint64_t(width) * 3 + 3) / 4 * 4;
    const std::uint64_t size = 54 + stride * std::uint64_t(height);
    auto put32 = [&](size_t at, std::uint64_t value) {
        for (int k = 0; k < 4; ++k) {
            header[at + static_cast<size_t>(k)] = static_cast<char>((value >> (8 * k)) & 0xFF);
        }
    };
    put32(2, size);
    put32(18, static_cast<std::uint64_t>(width));
    put32(22, static_cast<std::uint64_t>(height));
    put32(34, size - 54);
    WriteWholeFile(file, header);
    std::filesystem::resize_file(file, size);
}

struct Probe {
    bool set = false;
    long grewKiB = 0;
    long milliseconds = 0;
    bool measured = false;
};

TEST(HostileImagesTest, RefusedOrShownWithinFourScreensAndASecond) {
    if (!PrivateXvfb::Available()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    PrivateXvfb xvfb(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24");
    ASSERT_FALSE(xvfb.name().empty());
    TempDir dir;

    const Picture small = Blocks({{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}}, 8);
    const Picture large = Blocks({{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFF00, 0x00FFFF, 0xFF00FF}}, 1400);
    const Picture modest = Blocks({{0x336699, 0x996633}}, 700);
    const Picture swapped = Blocks({{0x996633, 0x336699}}, 700);
    const PngKind rgb{PNG_COLOR_TYPE_RGB, 8, false};
    const std::string largePng = PngBytes(large, rgb);
    // A keyword, its end and the compression method.
    const std::string zlibHeader("k\0\0", 3);
    struct Case {
        const char* name;
        std::string bytes; // empty: the sparse BMP
        bool shown;
    };
    std::vector<Case> cases{
        {"baseline-claiming-16383.jpg", WithClaimedSize(JpegBytes(small), 16383, 16383), false},
        // Within the cap on pixels, but a few hundred bytes cannot hold the
        // 560,000 blocks the header claims.
        {"baseline-claiming-6000.jpg", WithClaimedSize(JpegBytes(small), 6000, 6000), false},
        {"progressive-claiming-16383.jpg", WithClaimedSize(JpegBytes(small, JpegCoding::Progressive), 16383, 16383),
         false},
        // Arithmetic coding can be that small honestly; the picture is too
        // large for any screen of this size all the same.
        {"arithmetic-claiming-16383.jpg", WithClaimedSize(JpegBytes(small, JpegCoding::Arithmetic), 16383, 16383),
         false},
        {"sparse-16384x16383.bmp", "", true},
        {"real-4200x2800.jpg", JpegBytes(large), true},
        // Progressive pictures keep all their coefficients while decoding:
        // one of 1400 x 700 fits, one of 4200 x 2800 does not.
        {"real-progressive-1400x700.jpg", JpegBytes(modest, JpegCoding::Progressive), true},
        {"real-progressive-4200x2800.jpg", JpegBytes(large, JpegCoding::Progressive), false},
        // Deflate cannot make 800 MB of rows from a few hundred bytes.
        {"png-claiming-16383.png", WithClaimedPngSize(PngBytes(small, rgb), 16383, 16383), false},
        // Ends well above any region's last row.
        {"truncated.png", largePng.substr(0, largePng.size() / 4), false},
        // 20 MB of text or colour profile in a few kilobytes: skipped unread.
        {"ztxt-20mb.png", WithPngChunk(PngBytes(small, rgb), "zTXt", zlibHeader + Deflated(20 << 20)), true},
        {"iccp-20mb.png", WithPngChunk(PngBytes(small, rgb), "iCCP", zlibHeader + Deflated(20 << 20)), true},
        {"real-4200x2800.png", largePng, true},
        // Interlaced, all of it is decoded, but only the screen's pixels kept.
        {"real-interlaced-4200x2800.png", PngBytes(large, {PNG_COLOR_TYPE_RGB, 8, true}), true},
        {"lossy-claiming-16383.webp", WithClaimedWebpSize(WebpBytes(small, false), 16383, 16383), false},
        {"lossless-claiming-16383.webp", WithClaimedWebpSize(WebpBytes(small, true), 16383, 16383), false},
        {"real-lossy-4200x2800.webp", WebpBytes(large, false), true},
        // A lossless picture is decoded whole: one of 1400 x 700 fits, one of
        // 4200 x 2800 does not.
        {"real-lossless-1400x700.webp", WebpBytes(modest, true), true},
        {"real-lossless-4200x2800.webp", WebpBytes(large, true), false},
        {"animated-1400x700.webp", AnimatedWebpBytes({modest, swapped}), true},
    };
#ifdef ZARVO_HAVE_AVIF
    // AV1 is decoded whole before the screen's part is taken from it: a
    // picture of 1400 x 700 fits; a claim past the cap is refused before.
    cases.push_back({"claiming-16383.avif", WithClaimedAvifSize(AvifBytes({small}), 16383, 16383), false});
    cases.push_back({"real-1400x700.avif", AvifBytes({modest}), true});
    cases.push_back({"sequence-1400x700.avif", AvifBytes({modest, swapped}), true});
#endif
    for (const Case& c : cases) {
        const auto file = dir.path() / c.name;
        if (c.bytes.empty()) {
            WriteSparseBmp(file, 16384, 16383);
        } else {
            WriteWholeFile(file, c.bytes);
        }
        // Only what is read counts beside the screens: all of a JPEG, PNG,
        // WebP or AVIF file, the header and the rows it needs of a BMP.
        const long allowed = 4 * kScreenBytes + (c.bytes.empty() ? 0 : static_cast<long>(c.bytes.size()));
        for (const int position : {0, 2, 4}) {
            const auto result =
                ProcessRunner::Run({std::string(ZARVO_TOOLS_DIR) + "/wallpaper_probe", xvfb.name(), file.string(),
                                    std::to_string(position), (dir.path() / "state").string()});
            ASSERT_TRUE(result.Succeeded()) << c.name;
            Probe probe;
            std::istringstream(result.output) >> probe.set >> probe.grewKiB >> probe.milliseconds >> probe.measured;
            std::cout << c.name << " at position " << position << ": " << (probe.set ? "shown" : "refused") << ", "
                      << probe.grewKiB << " KiB, " << probe.milliseconds << " ms of processor time\n";
            EXPECT_EQ(probe.set, c.shown) << c.name << " at position " << position;
            if (probe.measured) {
                EXPECT_LE(probe.grewKiB * 1024, allowed) << c.name << " at position " << position;
                EXPECT_LT(probe.milliseconds, 1000) << c.name << " at position " << position;
            }
        }
    }
}

} // namespace
} // namespace zarvo

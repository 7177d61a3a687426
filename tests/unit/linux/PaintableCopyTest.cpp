// A desktop that reads the picture file itself is handed a file it paints,
// the right way up: the picture itself where that is so already, otherwise
// an upright PNG in the program's folder, under a name the desktop has not
// seen on the last change.
#include "platform/linux/images/PaintableCopy.h"
#include "host/ExifBytes.h"
#include "platform/linux/images/ImageLoader.h"
#include "unit/linux/EncodedPictures.h"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

using namespace desktoptest;

// Wider than high, so that a picture left on its side shows in its size too.
const Picture kUpright = Blocks({{kQuadrantRed, kQuadrantGreen}, {kQuadrantBlue, kQuadrantWhite}}, 12);

std::optional<RgbImage> Whole(const std::filesystem::path& file) {
    return ImageLoader::Load(file, {[](int width, int height) {
                                        return std::optional<PictureRegion>({0, 0, width, height, width, height});
                                    },
                                    std::size_t{1} << 24, std::int64_t{1} << 20});
}

TEST(PaintableCopyTest, APictureTheDesktopPaintsUprightGoesAsItIsAnyOtherAsAnUprightCopy) {
    TempDir dir;
    const auto folder = dir.path() / "state";
    const struct Case {
        const char* name;
        std::string bytes;
        bool copied;
    } cases[] = {
        {"plain.bmp", BmpBytes(kUpright), false},
        {"plain.jpg", JpegBytes(kUpright), false},
        {"tagged-upright.jpg", test::WithExif(JpegBytes(kUpright), test::OrientationTiff(1)), false},
        {"plain.png", PngBytes(kUpright, {PNG_COLOR_TYPE_RGB, 8, false}), false},
        {"turned.jpg", test::WithExif(JpegBytes(StoredOnItsSide(kUpright, 6)), test::OrientationTiff(6)), true},
        {"mirrored.jpg", test::WithExif(JpegBytes(StoredOnItsSide(kUpright, 7)), test::OrientationTiff(7, true)), true},
        {"turned.png",
         WithPngChunk(PngBytes(StoredOnItsSide(kUpright, 8), {PNG_COLOR_TYPE_RGB, 8, false}), "eXIf",
                      test::OrientationTiff(8)),
         true},
        {"lossy.webp", WebpBytes(kUpright, false), true},
        {"lossless.webp", WebpBytes(kUpright, true), true},
    };
    PaintableCopy paintable(folder);
    std::filesystem::path lastCopy;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir.path() / c.name;
        WriteWholeFile(file, c.bytes);
        const PaintableCopy::Handed handed = paintable.For(file);
        ASSERT_FALSE(handed.file.empty());
        EXPECT_FALSE(handed.unreadable);
        if (!c.copied) {
            EXPECT_EQ(handed.file, file);
            continue;
        }
        EXPECT_EQ(handed.file.parent_path(), folder);
        EXPECT_EQ(ImageLoader::Describe(handed.file).format, PictureKind::Png);
        EXPECT_EQ(ImageLoader::Describe(handed.file).orientation, 1);
        // A new name each time, and the copy on show before it left as it was.
        EXPECT_NE(handed.file, lastCopy);
        if (!lastCopy.empty()) {
            EXPECT_TRUE(Whole(lastCopy));
        }
        lastCopy = handed.file;
        const auto copy = Whole(handed.file);
        ASSERT_TRUE(copy);
        ASSERT_EQ(copy->width, kUpright.width);
        ASSERT_EQ(copy->height, kUpright.height);
        const int quarterX = kUpright.width / 4;
        const int quarterY = kUpright.height / 4;
        for (const auto& [x, y, colour] : {std::tuple{quarterX, quarterY, kQuadrantRed},
                                           {3 * quarterX, quarterY, kQuadrantGreen},
                                           {quarterX, 3 * quarterY, kQuadrantBlue},
                                           {3 * quarterX, 3 * quarterY, kQuadrantWhite}}) {
            EXPECT_TRUE(NearColour(copy->At(x, y), colour)) << x << "," << y << " " << std::hex << copy->At(x, y);
        }
    }
}

TEST(PaintableCopyTest, APictureThatDoesNotDecodeIsToldApartFromACopyWithNowhereToGo) {
    TempDir dir;
    const std::pair<const char*, std::string> unreadables[] = {
        {"cut short", WebpBytes(kUpright, false).substr(0, 40)},
        {"claiming 16383 x 16383", WithClaimedWebpSize(WebpBytes(kUpright, true), 16383, 16383)},
        {"PNG claiming 16383 x 16383",
         WithClaimedPngSize(PngBytes(kUpright, {PNG_COLOR_TYPE_RGB, 8, false}), 16383, 16383)},
    };
    for (const auto& [name, bytes] : unreadables) {
        SCOPED_TRACE(name);
        // A PNG goes as it is unless it must be turned: this one must.
        const bool png = bytes.starts_with("\x89PNG");
        const auto broken = dir.path() / (png ? "broken.png" : "broken.webp");
        WriteWholeFile(broken, png ? WithPngChunk(bytes, "eXIf", test::OrientationTiff(6)) : bytes);
        const PaintableCopy::Handed unreadable = PaintableCopy(dir.path() / "state").For(broken);
        EXPECT_TRUE(unreadable.file.empty());
        EXPECT_TRUE(unreadable.unreadable);
    }

    const auto webp = dir.path() / "fine.webp";
    WriteWholeFile(webp, WebpBytes(kUpright, false));
    // A file where the folder should be: the copy has no place to go.
    WriteWholeFile(dir.path() / "blocked", "not a folder");
    const PaintableCopy::Handed nowhere = PaintableCopy(dir.path() / "blocked").For(webp);
    EXPECT_TRUE(nowhere.file.empty());
    EXPECT_FALSE(nowhere.unreadable);
}

} // namespace
} // namespace zarvo

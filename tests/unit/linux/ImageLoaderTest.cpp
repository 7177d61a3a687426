// A picture that did not decode is not decoded again at its next turn, until
// its file changes.
#include "platform/linux/images/ImageLoader.h"
#include "unit/linux/EncodedPictures.h"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

using namespace desktoptest;

TEST(ImageLoaderTest, AFailureIsRememberedUntilTheFileChanges) {
    TempDir dir;
    const auto file = dir.path() / "picture.webp";
    const Picture picture = Blocks({{0xFF0000, 0x00FF00}}, 8);
    WriteWholeFile(file, WebpBytes(picture, false));
    int asked = 0;
    bool refuse = true;
    const DecodePlan plan{[&](int width, int height) -> std::optional<PictureRegion> {
                              ++asked;
                              if (refuse) {
                                  return std::nullopt;
                              }
                              return PictureRegion{0, 0, width, height, width, height};
                          },
                          std::size_t{1} << 20, std::int64_t{1} << 20};
    EXPECT_FALSE(ImageLoader::Load(file, plan));
    EXPECT_EQ(asked, 1);
    refuse = false;
    EXPECT_FALSE(ImageLoader::Load(file, plan));
    EXPECT_EQ(asked, 1) << "the same file was decoded again";

    // Other bounds may take it.
    const DecodePlan larger{plan.choose, plan.workingBytes * 2, plan.maxPixels};
    EXPECT_TRUE(ImageLoader::Load(file, larger));
    EXPECT_EQ(asked, 2);

    // Written again, it is read again.
    refuse = true;
    const auto other = dir.path() / "other.webp";
    WriteWholeFile(other, WebpBytes(picture, true));
    EXPECT_FALSE(ImageLoader::Load(other, plan));
    refuse = false;
    WriteWholeFile(other, WebpBytes(picture, false));
    EXPECT_TRUE(ImageLoader::Load(other, plan));
    EXPECT_EQ(asked, 4);
}

} // namespace
} // namespace zarvo

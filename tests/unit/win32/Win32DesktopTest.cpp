#include "platform/win32/Win32Desktop.h"

#include "common/PathText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace zarvo {
namespace {

namespace fs = std::filesystem;

// A 2 x 2 24-bit bitmap.
void WriteBmp(const fs::path& file) {
    const unsigned char bytes[] = {'B', 'M', 70,  0, 0,   0, 0, 0, 0, 0, 54,  0,   0,   0,   40,  0, 0,  0,
                                   2,   0,   0,   0, 2,   0, 0, 0, 1, 0, 24,  0,   0,   0,   0,   0, 16, 0,
                                   0,   0,   0,   0, 0,   0, 0, 0, 0, 0, 0,   0,   0,   0,   0,   0, 0,  0,
                                   0,   0,   255, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 0, 0};
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST(Win32Desktop, SetsABitmapAndReadsItBackWithItsPosition) {
    const fs::path dir = fs::temp_directory_path() / ("zarvo-wall-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const fs::path file = dir / "picture.bmp";
    WriteBmp(file);
    Win32Desktop desktop;
    WString before;
    std::uint32_t beforeStyle = 0;
    const bool hadOne = desktop.GetWallpaper(&before, &beforeStyle);
    for (int position = 0; position <= 4; ++position) {
        ASSERT_TRUE(desktop.SetWallpaper(file, position)) << position;
        WString path;
        std::uint32_t style = 99;
        ASSERT_TRUE(desktop.GetWallpaper(&path, &style));
        EXPECT_TRUE(EqualsNoCase(path, PathToText(file))) << ToUtf8(path);
        EXPECT_EQ(style, static_cast<std::uint32_t>(position));
    }
    if (hadOne && !before.empty()) {
        desktop.SetWallpaper(TextToPath(before), static_cast<int>(beforeStyle));
    }
    std::error_code error;
    fs::remove_all(dir, error);
}

} // namespace
} // namespace zarvo

// The committed pictures (resources/icons, resources/bitmaps, resources/linux):
// each file exists and its headers carry the size and format the resource
// compiler and the desktop menu expect. resources/art/draw.py writes them.

#include "ui/ControlIds.h"
#include "ui/DialogTemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace zarvo;
using Bytes = std::vector<std::uint8_t>;

std::filesystem::path SourceFile(const std::string& relative) {
    // Built from narrow text on purpose: under Wine a Unix path then resolves
    // through the drive that maps the Unix root.
    return std::filesystem::path(std::string(ZARVO_SOURCE_DIR)) / std::filesystem::path(relative);
}

Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t Le16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b.at(at)) | (static_cast<std::uint32_t>(b.at(at + 1)) << 8);
}

std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return Le16(b, at) | (Le16(b, at + 2) << 16);
}

std::int32_t LeS32(const Bytes& b, std::size_t at) {
    return static_cast<std::int32_t>(Le32(b, at));
}

std::uint32_t Be32(const Bytes& b, std::size_t at) {
    return (static_cast<std::uint32_t>(b.at(at)) << 24) | (static_cast<std::uint32_t>(b.at(at + 1)) << 16) |
           (static_cast<std::uint32_t>(b.at(at + 2)) << 8) | static_cast<std::uint32_t>(b.at(at + 3));
}

// A PNG of the given square size, 8 bits per channel, RGBA, not interlaced.
void ExpectRgbaPng(const std::string& relative, std::uint32_t size) {
    SCOPED_TRACE(relative);
    const Bytes png = ReadAll(SourceFile(relative));
    ASSERT_GE(png.size(), 8u + 25u + 12u) << "missing or too short";
    const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
    EXPECT_EQ(Be32(png, 8), 13u);
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(Be32(png, 16), size); // width
    EXPECT_EQ(Be32(png, 20), size); // height
    EXPECT_EQ(png.at(24), 8);       // bit depth
    EXPECT_EQ(png.at(25), 6);       // colour type: RGBA
    EXPECT_EQ(png.at(28), 0);       // not interlaced
    EXPECT_EQ(std::string(png.end() - 8, png.end() - 4), "IEND");
}

// An icon file holding exactly the given square sizes, in that order, each a
// 32-bit BMP image: BITMAPINFOHEADER with doubled height, colour rows, AND mask.
void ExpectIcon(const std::string& relative, const std::vector<std::uint32_t>& sizes) {
    SCOPED_TRACE(relative);
    const Bytes ico = ReadAll(SourceFile(relative));
    ASSERT_GE(ico.size(), 6u) << "missing or too short";
    EXPECT_EQ(Le16(ico, 0), 0u); // reserved
    EXPECT_EQ(Le16(ico, 2), 1u); // type: icon
    ASSERT_EQ(Le16(ico, 4), sizes.size());
    ASSERT_GE(ico.size(), 6u + 16u * sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::uint32_t size = sizes[i];
        SCOPED_TRACE(size);
        const std::size_t entry = 6 + 16 * i;
        EXPECT_EQ(ico.at(entry), size % 256);
        EXPECT_EQ(ico.at(entry + 1), size % 256);
        EXPECT_EQ(Le16(ico, entry + 4), 1u);  // planes
        EXPECT_EQ(Le16(ico, entry + 6), 32u); // bits per pixel
        const std::uint32_t length = Le32(ico, entry + 8);
        const std::uint32_t offset = Le32(ico, entry + 12);
        const std::uint32_t maskStride = (size + 31) / 32 * 4;
        EXPECT_EQ(length, 40 + size * size * 4 + maskStride * size);
        ASSERT_LE(static_cast<std::size_t>(offset) + length, ico.size());
        EXPECT_EQ(Le32(ico, offset), 40u); // BITMAPINFOHEADER
        EXPECT_EQ(LeS32(ico, offset + 4), static_cast<std::int32_t>(size));
        EXPECT_EQ(LeS32(ico, offset + 8), static_cast<std::int32_t>(size * 2));
        EXPECT_EQ(Le16(ico, offset + 12), 1u);
        EXPECT_EQ(Le16(ico, offset + 14), 32u);
        EXPECT_EQ(Le32(ico, offset + 16), 0u); // BI_RGB
    }
}

struct IconFiles {
    int id;
    std::vector<std::uint32_t> sizes;
};

const std::vector<IconFiles>& AllIcons() {
    static const std::vector<IconFiles> icons = {
        {idi::Program, {16, 32, 48}}, {idi::OpenDirectory, {32}}, {idi::OpenImage, {32}}, {idi::Next, {16}},
        {idi::Pause, {16}},           {idi::Resume, {16}},        {idi::Previous, {16}},  {idi::MoveDown, {32}},
        {idi::MoveUp, {32}},
    };
    return icons;
}

} // namespace

TEST(ResourceFiles, EveryIconHasItsPngsAndItsIcoFile) {
    for (const IconFiles& icon : AllIcons()) {
        const std::string base = "resources/icons/icon-" + std::to_string(icon.id);
        for (const std::uint32_t size : icon.sizes) {
            ExpectRgbaPng(base + "-" + std::to_string(size) + ".png", size);
        }
        ExpectIcon(base + ".ico", icon.sizes);
    }
}

TEST(ResourceFiles, ProgramIconHasTransparentCornersAndOpaqueMiddle) {
    const Bytes ico = ReadAll(SourceFile("resources/icons/icon-128.ico"));
    ASSERT_EQ(ico.size() > 6 ? Le16(ico, 4) : 0u, 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t entry = 6 + 16 * i;
        const std::uint32_t size = ico.at(entry);
        SCOPED_TRACE(size);
        const std::size_t pixels = Le32(ico, entry + 12) + 40;
        const std::size_t stride = static_cast<std::size_t>(size) * 4;
        // Rows are stored bottom-up: row 0 is the bottom line. Alpha is byte 3.
        EXPECT_EQ(ico.at(pixels + (size - 1) * stride + 3), 0) << "top left";
        EXPECT_EQ(ico.at(pixels + (size - 1) * stride + (size - 1) * 4 + 3), 0) << "top right";
        EXPECT_EQ(ico.at(pixels + (size / 2) * stride + (size / 2) * 4 + 3), 255) << "middle";
        // The AND mask follows the colour rows; its top-left bit marks a transparent pixel.
        const std::size_t mask = pixels + size * stride;
        const std::size_t maskStride = (size + 31) / 32 * 4;
        EXPECT_EQ(ico.at(mask + (size - 1) * maskStride) & 0x80, 0x80);
    }
}

TEST(ResourceFiles, LinuxThemeIconsAreTheProgramIconAtEachSize) {
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const std::string theme = "resources/linux/icons/" + std::to_string(size) + ".png";
        ExpectRgbaPng(theme, static_cast<std::uint32_t>(size));
        if (size <= 48) {
            // The sizes the Windows icon holds are the same drawing.
            const std::string windows = "resources/icons/icon-128-" + std::to_string(size) + ".png";
            EXPECT_EQ(ReadAll(SourceFile(theme)), ReadAll(SourceFile(windows)));
        }
    }
}

TEST(ResourceFiles, AboutBitmapIs107By98With256ColourPaletteAndWhiteBackground) {
    const Bytes bmp = ReadAll(SourceFile("resources/bitmaps/bitmap-201.bmp"));
    ASSERT_GE(bmp.size(), 54u) << "missing or too short";
    EXPECT_EQ(bmp.at(0), 'B');
    EXPECT_EQ(bmp.at(1), 'M');
    EXPECT_EQ(Le32(bmp, 2), bmp.size());
    const std::uint32_t bits = Le32(bmp, 10);
    EXPECT_EQ(Le32(bmp, 14), 40u); // BITMAPINFOHEADER
    constexpr std::int32_t width = 107;
    constexpr std::int32_t height = 98;
    EXPECT_EQ(LeS32(bmp, 18), width);
    EXPECT_EQ(LeS32(bmp, 22), height); // positive: bottom-up
    EXPECT_EQ(Le16(bmp, 26), 1u);
    ASSERT_EQ(Le16(bmp, 28), 8u);
    EXPECT_EQ(Le32(bmp, 30), 0u); // BI_RGB
    std::uint32_t colours = Le32(bmp, 46);
    if (colours == 0) {
        colours = 256;
    }
    ASSERT_LE(colours, 256u);
    EXPECT_EQ(bits, 54 + colours * 4);
    const std::size_t stride = (width + 3) / 4 * 4;
    ASSERT_EQ(bmp.size(), bits + stride * height);

    // Every corner is pure white, the colour the About box leaves transparent.
    auto colourAt = [&](std::size_t x, std::size_t yFromTop) {
        const std::size_t row = static_cast<std::size_t>(height) - 1 - yFromTop;
        const std::uint8_t index = bmp.at(bits + row * stride + x);
        EXPECT_LT(index, colours);
        const std::size_t entry = 54 + static_cast<std::size_t>(index) * 4;
        return (static_cast<std::uint32_t>(bmp.at(entry + 2)) << 16) |
               (static_cast<std::uint32_t>(bmp.at(entry + 1)) << 8) | bmp.at(entry);
    };
    EXPECT_EQ(colourAt(0, 0), 0xFFFFFFu);
    EXPECT_EQ(colourAt(width - 1, 0), 0xFFFFFFu);
    EXPECT_EQ(colourAt(0, height - 1), 0xFFFFFFu);
    EXPECT_EQ(colourAt(width - 1, height - 1), 0xFFFFFFu);
    // The picture itself is not white in the middle.
    EXPECT_NE(colourAt(width / 2, height / 3), 0xFFFFFFu);
}

// The resource compiler cannot read the program's id header, so the script
// spells the numbers out: each must be the one the program asks for.
TEST(ResourceFiles, WindowsResourceScriptHoldsEachIconBitmapAndMenuUnderTheProgramsNumber) {
    const Bytes script = ReadAll(SourceFile("resources/windows/ZarvoDesktop.rc"));
    std::vector<std::string> lines;
    std::istringstream in(std::string(script.begin(), script.end()));
    for (std::string line; std::getline(in, line);) {
        const auto first = line.find_first_not_of(" \t");
        const auto last = line.find_last_not_of(" \t\r");
        lines.push_back(first == std::string::npos ? std::string() : line.substr(first, last - first + 1));
    }
    const auto has = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    for (const IconFiles& icon : AllIcons()) {
        const std::string id = std::to_string(icon.id);
        EXPECT_TRUE(has(id + " ICON \"icons/icon-" + id + ".ico\"")) << id;
    }
    const std::string bitmap = std::to_string(idb::About);
    EXPECT_TRUE(has(bitmap + " BITMAP \"bitmaps/bitmap-" + bitmap + ".bmp\""));
    const MenuTemplate* menu = FindMenuTemplate(idm::Manage);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(has(std::to_string(idm::Manage) + " MENU"));
    for (const MenuTemplateItem& item : menu->items) {
        std::string text;
        for (const char16_t* c = item.text; *c != 0; ++c) {
            text += static_cast<char>(*c);
        }
        EXPECT_TRUE(has("MENUITEM \"" + text + "\", " + std::to_string(item.id))) << text;
    }
}

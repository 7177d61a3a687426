#include "platform/win32/Win32Desktop.h"

#include "common/ExifOrientation.h"
#include "common/PathText.h"
#include "host/ExifBytes.h"
#include "host/FileBytes.h"
#include "platform/win32/Win32DesktopWallpaper.h"
#include "platform/win32/Win32WallpaperBitmap.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <wincodec.h>
#include <wrl/client.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace zarvo {
namespace {

namespace fs = std::filesystem;
using Microsoft::WRL::ComPtr;

constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kBackground = RGB(128, 128, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// Along its long side: a quarter green, a quarter red, then blue, so that
// where each band lands tells how the picture was scaled and cropped.
COLORREF Band(UINT along, UINT length) {
    return along * 4 < length ? kGreen : along * 2 < length ? kRed : kBlue;
}

class TempFolder {
public:
    TempFolder() : path_(fs::temp_directory_path() / ("zarvo-wall-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code error;
        fs::remove_all(path_, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    fs::path operator/(const char* name) const { return path_ / name; }

private:
    fs::path path_;
};

// COM for the test's thread, and WIC to write and read pictures with.
class Wic {
public:
    Wic() {
        CoInitialize(nullptr);
        CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory_));
    }
    ~Wic() {
        factory_.Reset();
        CoUninitialize();
    }
    Wic(const Wic&) = delete;
    Wic& operator=(const Wic&) = delete;

    // A picture with the bands along its long side, in the given container.
    void Write(const fs::path& file, const GUID& container, UINT width, UINT height) {
        Write(file, container, width, height,
              [&](UINT x, UINT y) { return width >= height ? Band(x, width) : Band(y, height); });
    }

    void Write(const fs::path& file, const GUID& container, UINT width, UINT height,
               const std::function<COLORREF(UINT x, UINT y)>& colorAt) {
        const UINT stride = width * 3;
        std::vector<BYTE> pixels(static_cast<std::size_t>(stride) * height);
        for (UINT y = 0; y < height; ++y) {
            for (UINT x = 0; x < width; ++x) {
                const COLORREF color = colorAt(x, y);
                BYTE* pixel = &pixels[y * stride + x * 3];
                pixel[0] = GetBValue(color);
                pixel[1] = GetGValue(color);
                pixel[2] = GetRValue(color);
            }
        }
        ComPtr<IWICStream> stream;
        ComPtr<IWICBitmapEncoder> encoder;
        ComPtr<IWICBitmapFrameEncode> frame;
        ComPtr<IPropertyBag2> options;
        WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
        ASSERT_TRUE(SUCCEEDED(factory_->CreateStream(&stream)) &&
                    SUCCEEDED(stream->InitializeFromFilename(file.c_str(), GENERIC_WRITE)) &&
                    SUCCEEDED(factory_->CreateEncoder(container, nullptr, &encoder)) &&
                    SUCCEEDED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) &&
                    SUCCEEDED(encoder->CreateNewFrame(&frame, &options)) &&
                    SUCCEEDED(frame->Initialize(options.Get())) && SUCCEEDED(frame->SetSize(width, height)) &&
                    SUCCEEDED(frame->SetPixelFormat(&format)) && format == GUID_WICPixelFormat24bppBGR &&
                    SUCCEEDED(frame->WritePixels(height, stride, static_cast<UINT>(pixels.size()), pixels.data())) &&
                    SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit()))
            << file;
    }

    struct Picture {
        GUID container{};
        UINT width = 0;
        UINT height = 0;
        std::vector<BYTE> pixels; // 24-bit BGR, rows of width * 3
        COLORREF At(UINT x, UINT y) const {
            const BYTE* pixel = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            return RGB(pixel[2], pixel[1], pixel[0]);
        }
    };

    Picture Read(const fs::path& file) {
        Picture picture;
        ComPtr<IWICBitmapDecoder> decoder;
        ComPtr<IWICBitmapFrameDecode> frame;
        ComPtr<IWICFormatConverter> converter;
        if (FAILED(factory_->CreateDecoderFromFilename(file.c_str(), nullptr, GENERIC_READ,
                                                       WICDecodeMetadataCacheOnDemand, &decoder)) ||
            FAILED(decoder->GetContainerFormat(&picture.container)) || FAILED(decoder->GetFrame(0, &frame)) ||
            FAILED(factory_->CreateFormatConverter(&converter)) ||
            FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone, nullptr,
                                         0.0, WICBitmapPaletteTypeCustom)) ||
            FAILED(converter->GetSize(&picture.width, &picture.height))) {
            return {};
        }
        picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
        if (FAILED(converter->CopyPixels(nullptr, picture.width * 3, static_cast<UINT>(picture.pixels.size()),
                                         picture.pixels.data()))) {
            return {};
        }
        return picture;
    }

private:
    ComPtr<IWICImagingFactory> factory_;
};

// Scaling blends colours only near the bands' edges, and the points lie far
// from them; JPEG keeps colours close.
bool Near(COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) < 48 && std::abs(GetGValue(a) - GetGValue(b)) < 48 &&
           std::abs(GetBValue(a) - GetBValue(b)) < 48;
}

struct Point {
    UINT x;
    UINT y;
    COLORREF color;
};

struct PlacementCase {
    const char* name;
    UINT width;
    UINT height;
    int position;
    UINT canvasWidth;
    UINT canvasHeight;
    std::vector<Point> points;
};

// A 160 x 120 screen. The wide picture is 40 x 20 (bands at x 10 and 20), the
// tall one 20 x 40.
TEST(Win32WallpaperBitmap, PlacesThePictureAsEachPositionShowsIt) {
    const WallpaperScreen screen{160, 120, kBackground};
    const std::vector<PlacementCase> cases = {
        {"center: as it is", 40, 20, 0, 40, 20, {{5, 10, kGreen}, {15, 10, kRed}, {30, 10, kBlue}}},
        {"tile: as it is", 40, 20, 1, 40, 20, {{5, 10, kGreen}, {15, 10, kRed}, {30, 10, kBlue}}},
        {"stretch: the whole screen, the aspect lost",
         40,
         20,
         2,
         160,
         120,
         {{20, 5, kGreen}, {20, 115, kGreen}, {60, 60, kRed}, {150, 115, kBlue}}},
        {"fit, wide: bars above and below",
         40,
         20,
         3,
         160,
         120,
         {{20, 10, kBackground}, {20, 110, kBackground}, {20, 60, kGreen}, {60, 60, kRed}, {150, 60, kBlue}}},
        {"fit, tall: bars left and right",
         20,
         40,
         3,
         160,
         120,
         {{20, 60, kBackground}, {140, 60, kBackground}, {80, 10, kGreen}, {80, 40, kRed}, {80, 100, kBlue}}},
        {"fill, wide: the sides cropped",
         40,
         20,
         4,
         160,
         120,
         {{10, 5, kGreen}, {10, 115, kGreen}, {30, 60, kRed}, {150, 60, kBlue}}},
        {"fill, tall: top and bottom cropped",
         20,
         40,
         4,
         160,
         120,
         {{5, 5, kRed}, {150, 30, kRed}, {5, 110, kBlue}, {150, 110, kBlue}}},
    };
    TempFolder folder;
    Wic wic;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const fs::path source = folder / "source.bmp";
        const fs::path target = folder / "target.bmp";
        wic.Write(source, GUID_ContainerFormatBmp, test.width, test.height);
        ASSERT_TRUE(Win32WallpaperBitmap::Write(source.wstring(), test.position, screen, target.wstring()));
        const auto written = wic.Read(target);
        ASSERT_EQ(written.container, GUID_ContainerFormatBmp);
        ASSERT_EQ(written.width, test.canvasWidth);
        ASSERT_EQ(written.height, test.canvasHeight);
        for (const auto& point : test.points) {
            const COLORREF seen = written.At(point.x, point.y);
            EXPECT_TRUE(Near(seen, point.color)) << point.x << "," << point.y << ": " << std::hex << seen;
        }
    }
    // Only the finished file is left: no temporary beside it.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder / ".")) {
        ++files;
    }
    EXPECT_EQ(files, 2u);
}

// A photo 64 x 32 upright: red and green above, blue and white below; stored
// as a camera held that way stores it, with the EXIF orientation that says so.
constexpr COLORREF kWhite = RGB(255, 255, 255);

COLORREF QuadrantAt(UINT x, UINT y) {
    return y < 16 ? (x < 32 ? kRed : kGreen) : (x < 32 ? kBlue : kWhite);
}

void WriteOrientedPhoto(Wic& wic, const fs::path& file, int orientation, const GUID& container) {
    const bool swaps = ExifOrientation::SwapsSides(orientation);
    const int width = swaps ? 32 : 64;
    const int height = swaps ? 64 : 32;
    std::vector<COLORREF> stored(64 * 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            const auto at = ExifOrientation::Stored(orientation, {x, y, 1, 1}, width, height);
            stored[static_cast<std::size_t>(at.y * width + at.x)] =
                QuadrantAt(static_cast<UINT>(x), static_cast<UINT>(y));
        }
    }
    wic.Write(file, container, static_cast<UINT>(width), static_cast<UINT>(height),
              [&](UINT x, UINT y) { return stored[y * static_cast<UINT>(width) + x]; });
    const std::string tiff = test::OrientationTiff(orientation, orientation % 2);
    const std::string written = test::ReadWholeFile(file);
    test::WriteWholeFile(file, container == GUID_ContainerFormatPng ? test::WithPngExif(written, tiff)
                                                                    : test::WithExif(written, tiff));
}

// On a 160 x 120 screen: centred at its own size, and filling the screen with
// its sides cropped (240 x 120 from x -40: the quadrants meet at 80, 60).
TEST(Win32WallpaperBitmap, TurnsEachOrientationUpright) {
    const WallpaperScreen screen{160, 120, kBackground};
    const struct {
        int position;
        UINT canvasWidth;
        UINT canvasHeight;
        std::vector<Point> points;
    } layouts[] = {
        {0, 64, 32, {{16, 8, kRed}, {48, 8, kGreen}, {16, 24, kBlue}, {48, 24, kWhite}}},
        {4, 160, 120, {{40, 30, kRed}, {120, 30, kGreen}, {40, 90, kBlue}, {120, 90, kWhite}}},
    };
    TempFolder folder;
    Wic wic;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (const bool png : {false, true}) {
            const fs::path photo = folder / (png ? "photo.png" : "photo.jpg");
            const fs::path target = folder / "target.bmp";
            WriteOrientedPhoto(wic, photo, orientation, png ? GUID_ContainerFormatPng : GUID_ContainerFormatJpeg);
            for (const auto& layout : layouts) {
                SCOPED_TRACE(testing::Message()
                             << (png ? "PNG" : "JPEG") << " orientation " << orientation << " at " << layout.position);
                ASSERT_TRUE(Win32WallpaperBitmap::Write(photo.wstring(), layout.position, screen, target.wstring()));
                EXPECT_EQ(Win32WallpaperBitmap::StoredOnItsSide(photo.wstring()), orientation != 1);
                const auto written = wic.Read(target);
                ASSERT_EQ(written.width, layout.canvasWidth);
                ASSERT_EQ(written.height, layout.canvasHeight);
                for (const auto& point : layout.points) {
                    const COLORREF seen = written.At(point.x, point.y);
                    EXPECT_TRUE(Near(seen, point.color)) << point.x << "," << point.y << ": " << std::hex << seen;
                }
            }
        }
    }
}

// Two pictures for two monitors: A, 32 x 16 with its bands along x (green to
// 8, red to 16, then blue), on a 64 x 48 landscape monitor; B, 16 x 32, white
// to y 8 and magenta below, on a 48 x 64 portrait one. The points lie on each
// monitor, from its own corner.
void WritePictureB(Wic& wic, const fs::path& file) {
    wic.Write(file, GUID_ContainerFormatPng, 16, 32, [](UINT, UINT y) { return y < 8 ? kWhite : kMagenta; });
}

// The user's old wallpaper and two pictures of other kinds for two monitors.
struct ThreeFiles {
    fs::path old;
    fs::path first;
    fs::path second;
};
ThreeFiles OldAndTwoPictures(const TempFolder& folder, Wic& wic) {
    ThreeFiles files{folder / "old.bmp", folder / "first.jpg", folder / "second.png"};
    wic.Write(files.old, GUID_ContainerFormatBmp, 40, 20);
    wic.Write(files.first, GUID_ContainerFormatJpeg, 40, 20);
    WritePictureB(wic, files.second);
    return files;
}

struct OnEachMonitor {
    int position;
    std::vector<Point> onA;
    std::vector<Point> onB;
};

const std::vector<OnEachMonitor>& EachPosition() {
    static const std::vector<OnEachMonitor> positions = {
        {0,
         {{20, 24, kGreen}, {28, 24, kRed}, {40, 24, kBlue}, {8, 8, kBlack}, {20, 40, kBlack}},
         {{24, 20, kWhite}, {24, 40, kMagenta}, {6, 32, kBlack}, {24, 56, kBlack}}},
        {1,
         {{4, 4, kGreen}, {12, 4, kRed}, {20, 20, kBlue}, {36, 20, kGreen}, {44, 40, kRed}},
         {{6, 4, kWhite}, {6, 20, kMagenta}, {36, 36, kWhite}, {36, 50, kMagenta}}},
        {2,
         {{8, 4, kGreen}, {24, 44, kRed}, {60, 24, kBlue}},
         {{2, 8, kWhite}, {24, 20, kMagenta}, {46, 60, kMagenta}}},
        {3,
         {{8, 4, kBlack}, {8, 44, kBlack}, {8, 24, kGreen}, {24, 24, kRed}, {50, 24, kBlue}},
         {{4, 32, kBlack}, {44, 32, kBlack}, {24, 8, kWhite}, {24, 40, kMagenta}}},
        {4, {{4, 24, kGreen}, {20, 24, kRed}, {48, 24, kBlue}}, {{24, 4, kWhite}, {24, 16, kMagenta}}},
    };
    return positions;
}

TEST(Win32WallpaperBitmap, ComposesEachMonitorsOwnPictureOnOneCanvas) {
    const ScreenArea landscape{0, 0, 64, 48, {}};
    const ScreenArea portrait{0, 0, 48, 64, {}};
    const auto at = [](ScreenArea screen, int left, int top) {
        screen.left = left;
        screen.top = top;
        return screen;
    };
    const struct {
        const char* name;
        ScreenArea a;
        ScreenArea b;
        bool aFirst;
        // The point the file starts at; the bounds' corner unless rolled.
        std::optional<POINT> corner;
        std::vector<POINT> uncovered;
    } layouts[] = {
        {"side by side from the origin", at(landscape, 0, 0), at(portrait, 64, 0), true, {}, {{32, 56}, {60, 60}}},
        {"one left of the origin", at(landscape, 0, 8), at(portrait, -48, 0), false, {}, {{32, 4}, {32, 60}}},
        {"one left of the origin, from the primary's corner",
         at(landscape, 0, 8),
         at(portrait, -48, 0),
         false,
         POINT{0, 0},
         {{32, 4}, {32, 60}}},
        {"one above the other, overlapping the origin's column",
         at(landscape, -20, 0),
         at(portrait, 10, 48),
         true,
         POINT{0, 0},
         {{-10, 60}, {50, 20}}},
    };
    TempFolder folder;
    Wic wic;
    const fs::path a = folder / "a.bmp";
    const fs::path b = folder / "b.png";
    const fs::path target = folder / "layout.bmp";
    wic.Write(a, GUID_ContainerFormatBmp, 32, 16);
    WritePictureB(wic, b);
    for (const auto& layout : layouts) {
        const std::vector<ScreenArea> screens =
            layout.aFirst ? std::vector{layout.a, layout.b} : std::vector{layout.b, layout.a};
        const std::vector<fs::path> images = layout.aFirst ? std::vector{a, b} : std::vector{b, a};
        const LayoutBounds bounds = BoundsOf(screens);
        const POINT corner = layout.corner.value_or(POINT{bounds.left, bounds.top});
        // Where a point of the layout lands in the file, wrapping around.
        const auto inFile = [&](int x, int y) {
            const auto wrap = [](int offset, int side) { return static_cast<UINT>((offset % side + side) % side); };
            return std::pair{wrap(x - corner.x, bounds.width), wrap(y - corner.y, bounds.height)};
        };
        for (const auto& each : EachPosition()) {
            SCOPED_TRACE(testing::Message() << layout.name << " at " << each.position);
            ASSERT_EQ(
                Win32WallpaperBitmap::WriteLayout(images, screens, bounds, corner, each.position, target.wstring()),
                Win32WallpaperBitmap::Result::Written);
            const auto written = wic.Read(target);
            ASSERT_EQ(written.container, GUID_ContainerFormatBmp);
            ASSERT_EQ(written.width, static_cast<UINT>(bounds.width));
            ASSERT_EQ(written.height, static_cast<UINT>(bounds.height));
            const auto check = [&](int x, int y, COLORREF color) {
                const auto [fileX, fileY] = inFile(x, y);
                const COLORREF seen = written.At(fileX, fileY);
                EXPECT_TRUE(Near(seen, color)) << x << "," << y << ": " << std::hex << seen;
            };
            for (const auto& point : each.onA) {
                check(layout.a.left + static_cast<int>(point.x), layout.a.top + static_cast<int>(point.y), point.color);
            }
            for (const auto& point : each.onB) {
                check(layout.b.left + static_cast<int>(point.x), layout.b.top + static_cast<int>(point.y), point.color);
            }
            for (const auto& point : layout.uncovered) {
                check(point.x, point.y, kBlack);
            }
        }
    }
}

TEST(Win32WallpaperBitmap, APictureItCannotReadLeavesTheTargetAsItWas) {
    TempFolder folder;
    const fs::path broken = folder / "broken.jpg";
    const fs::path target = folder / "target.bmp";
    std::ofstream(broken, std::ios::binary) << "not a picture";
    std::ofstream(target, std::ios::binary) << "before";
    Wic wic;
    const fs::path good = folder / "good.bmp";
    wic.Write(good, GUID_ContainerFormatBmp, 40, 20);
    const std::vector<ScreenArea> screens = {{0, 0, 64, 48, {}}, {64, 0, 48, 64, {}}};
    for (int position = 0; position <= 4; ++position) {
        EXPECT_FALSE(Win32WallpaperBitmap::Write(broken.wstring(), position, {160, 120, kBackground}, target.wstring()))
            << position;
        EXPECT_EQ(Win32WallpaperBitmap::WriteLayout({good, broken}, screens, BoundsOf(screens), {0, 0}, position,
                                                    target.wstring()),
                  Win32WallpaperBitmap::Result::Unreadable)
            << position;
    }
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "before");
}

// The file the shell was given, read back from its own setting.
fs::path ShellFile() {
    wchar_t buffer[MAX_PATH + 1] = {};
    SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, buffer, 0);
    return buffer;
}

// A BMP and a JPEG at each position: the desktop reports the picture and the
// position that were set; the shell gets the BMP itself where it shows it as
// it is, and otherwise a BMP of the picture's size (center, tile) or of the
// screen's. These tests run under Wine, whose shell object does not set
// wallpapers, so the system parameter is the road taken.
TEST(Win32Desktop, KnowsFitAndFillFromMajorVersionSixOn) {
    EXPECT_EQ(Win32Desktop().KnowsFitAndFill(), LOBYTE(LOWORD(GetVersion())) >= 6);
}

TEST(Win32Desktop, SetsAPictureAndReadsItBackWithItsPosition) {
    TempFolder folder;
    Wic wic;
    const fs::path bmp = folder / "picture.bmp";
    const fs::path jpeg = folder / "picture.jpg";
    const fs::path png = folder / "picture.png";
    wic.Write(bmp, GUID_ContainerFormatBmp, 40, 20);
    wic.Write(jpeg, GUID_ContainerFormatJpeg, 40, 20);
    wic.Write(png, GUID_ContainerFormatPng, 40, 20);
    const UINT screenWidth = static_cast<UINT>(GetSystemMetrics(SM_CXSCREEN));
    const UINT screenHeight = static_cast<UINT>(GetSystemMetrics(SM_CYSCREEN));

    Win32Desktop desktop;
    WString before;
    std::uint32_t beforeStyle = 0;
    const bool hadOne = desktop.GetWallpaper(&before, &beforeStyle);
    for (const fs::path& picture : {bmp, jpeg, png}) {
        for (int position = 0; position <= 4; ++position) {
            SCOPED_TRACE(picture.filename().string() + " at " + std::to_string(position));
            ASSERT_TRUE(desktop.SetWallpaper(picture, position));
            WString path;
            std::uint32_t style = 99;
            ASSERT_TRUE(desktop.GetWallpaper(&path, &style));
            EXPECT_TRUE(EqualsNoCase(path, PathToText(picture))) << ToUtf8(path);
            EXPECT_EQ(style, static_cast<std::uint32_t>(position));

            const fs::path shown = ShellFile();
            const bool ownSize = position < 2;
            EXPECT_EQ(shown == picture, picture == bmp && ownSize) << shown;
            const auto given = wic.Read(shown);
            EXPECT_EQ(given.container, GUID_ContainerFormatBmp);
            EXPECT_EQ(given.width, ownSize ? 40u : screenWidth);
            EXPECT_EQ(given.height, ownSize ? 20u : screenHeight);
        }
    }
    if (hadOne && !before.empty()) {
        desktop.SetWallpaper(TextToPath(before), static_cast<int>(beforeStyle));
    }
}

// A photo stored on its side is never handed to the shell as it is: the
// shell gets it upright, and the desktop reports the photo as chosen.
TEST(Win32Desktop, SetsAPhotoStoredOnItsSideUpright) {
    TempFolder folder;
    Wic wic;
    const fs::path photo = folder / "photo.jpg";
    WriteOrientedPhoto(wic, photo, 6, GUID_ContainerFormatJpeg);
    Win32Desktop desktop;
    for (const int position : {0, 1}) {
        SCOPED_TRACE(position);
        ASSERT_TRUE(desktop.SetWallpaper(photo, position));
        WString path;
        std::uint32_t style = 99;
        ASSERT_TRUE(desktop.GetWallpaper(&path, &style));
        EXPECT_TRUE(EqualsNoCase(path, PathToText(photo))) << ToUtf8(path);
        EXPECT_EQ(style, static_cast<std::uint32_t>(position));
        const fs::path shown = ShellFile();
        EXPECT_NE(shown, photo);
        const auto given = wic.Read(shown);
        ASSERT_EQ(given.width, 64u);
        ASSERT_EQ(given.height, 32u);
        EXPECT_TRUE(Near(given.At(16, 8), kRed));
        EXPECT_TRUE(Near(given.At(48, 24), kWhite));
    }
}

TEST(Win32Desktop, APictureItCannotReadIsRefusedAndTheWallpaperStays) {
    TempFolder folder;
    Wic wic;
    const fs::path good = folder / "good.jpg";
    const fs::path broken = folder / "broken.jpg";
    wic.Write(good, GUID_ContainerFormatJpeg, 40, 20);
    std::ofstream(broken, std::ios::binary) << "not a picture";
    Win32Desktop desktop;
    ASSERT_TRUE(desktop.SetWallpaper(good, 3));
    EXPECT_FALSE(desktop.SetWallpaper(broken, 3));
    WString path;
    std::uint32_t style = 99;
    ASSERT_TRUE(desktop.GetWallpaper(&path, &style));
    EXPECT_TRUE(EqualsNoCase(path, PathToText(good))) << ToUtf8(path);
    EXPECT_EQ(style, 3u);
}

// The screens are the monitors, and they cover the virtual screen.
TEST(Win32Desktop, TellsItsMonitorsAsScreens) {
    const auto screens = Win32Desktop().Screens();
    ASSERT_EQ(screens.size(), static_cast<std::size_t>(GetSystemMetrics(SM_CMONITORS)));
    const LayoutBounds bounds = BoundsOf(screens);
    EXPECT_EQ(bounds.left, GetSystemMetrics(SM_XVIRTUALSCREEN));
    EXPECT_EQ(bounds.top, GetSystemMetrics(SM_YVIRTUALSCREEN));
    EXPECT_EQ(bounds.width, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_EQ(bounds.height, GetSystemMetrics(SM_CYVIRTUALSCREEN));
    for (const auto& screen : screens) {
        EXPECT_EQ(screen.name.rfind("\\\\.\\", 0), 0u) << screen.name;
    }
}

// The style values of Control Panel\Desktop, as the shell reads them.
std::pair<std::wstring, std::wstring> StyleValuesInRegistry() {
    const auto read = [](const wchar_t* name) {
        wchar_t buffer[64] = {};
        DWORD bytes = sizeof(buffer);
        if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", name, RRF_RT_REG_SZ, nullptr, buffer, &bytes) !=
            ERROR_SUCCESS) {
            return std::wstring(L"(none)");
        }
        return std::wstring(buffer);
    };
    return {read(L"WallpaperStyle"), read(L"TileWallpaper")};
}

// What the shell shows and how: the file, its size and the style values.
struct ShellState {
    fs::path file;
    UINT width = 0;
    UINT height = 0;
    std::pair<std::wstring, std::wstring> style;

    static ShellState Now(Wic& wic) {
        const fs::path file = ShellFile();
        const auto shown = wic.Read(file);
        return {file, shown.width, shown.height, StyleValuesInRegistry()};
    }
    bool operator==(const ShellState&) const = default;
};

// The old wallpaper as the program keeps it at start: the path and position
// the desktop reports, put back through SetWallpaper.
struct Recorded {
    WString path;
    std::uint32_t style = 0;

    static Recorded Of(Win32Desktop& desktop) {
        Recorded recorded;
        EXPECT_TRUE(desktop.GetWallpaper(&recorded.path, &recorded.style));
        return recorded;
    }
    bool Restore(Win32Desktop& desktop) const {
        return desktop.SetWallpaper(TextToPath(path), static_cast<int>(style));
    }
};

// Under Wine there is one monitor: a picture for each screen is the first
// picture, set as a single one is, and the old wallpaper comes back.
TEST(Win32Desktop, APictureForEachOfOneMonitorIsTheFirst) {
    Win32Desktop desktop;
    if (desktop.Screens().size() != 1) {
        GTEST_SKIP() << "more than one monitor";
    }
    TempFolder folder;
    Wic wic;
    const auto [old, first, second] = OldAndTwoPictures(folder, wic);
    ASSERT_TRUE(desktop.SetWallpaper(old, 3));
    const Recorded recorded = Recorded::Of(desktop);
    const ShellState before = ShellState::Now(wic);
    for (int position = 0; position <= 4; ++position) {
        SCOPED_TRACE(position);
        ASSERT_EQ(desktop.ApplyEach({first, second}, position), SetOutcome::Set);
        WString path;
        std::uint32_t style = 99;
        ASSERT_TRUE(desktop.GetWallpaper(&path, &style));
        EXPECT_TRUE(EqualsNoCase(path, PathToText(first))) << ToUtf8(path);
        EXPECT_EQ(style, static_cast<std::uint32_t>(position));
        const auto shown = wic.Read(ShellFile());
        EXPECT_EQ(shown.width, position < 2 ? 40u : static_cast<UINT>(GetSystemMetrics(SM_CXSCREEN)));
        // Red a little left of the middle, as the first picture is at every position.
        EXPECT_TRUE(Near(shown.At(shown.width * 3 / 8, shown.height / 2), kRed));
    }
    ASSERT_TRUE(recorded.Restore(desktop));
    EXPECT_EQ(ShellState::Now(wic), before);
    WString path;
    std::uint32_t style = 99;
    ASSERT_TRUE(desktop.GetWallpaper(&path, &style));
    EXPECT_TRUE(EqualsNoCase(path, PathToText(old))) << ToUtf8(path);
    EXPECT_EQ(style, 3u);
}

// The desktop with monitors of the test's own beside the one Wine has: its
// shell then has more screens than its per-monitor object (which Wine lacks
// in any case) knows, and the pictures reach it composed into one.
class LaidOutDesktop : public Win32Desktop {
public:
    explicit LaidOutDesktop(std::vector<ScreenArea> screens) : screens_(std::move(screens)) {}
    std::vector<ScreenArea> Screens() override { return screens_; }

private:
    std::vector<ScreenArea> screens_;
};

// A portrait monitor left of the origin and a landscape one right of it
// (112 x 64 from -48, 0); Wine's painter shows the BMP of the virtual screen
// tiled from its corner, which leaves it in place.
const std::vector<ScreenArea> kTwoMonitors = {{-48, 0, 48, 64, "\\\\.\\DISPLAY2"}, {0, 8, 64, 48, "\\\\.\\DISPLAY1"}};

TEST(Win32Desktop, PicturesForTwoMonitorsAreComposedIntoOneTiledPicture) {
    if (Win32DesktopWallpaper().Exists()) {
        GTEST_SKIP() << "the shell sets each monitor's picture itself";
    }
    TempFolder folder;
    Wic wic;
    const fs::path red = folder / "red.jpg";
    const fs::path blue = folder / "blue.bmp";
    const fs::path broken = folder / "broken.png";
    wic.Write(red, GUID_ContainerFormatJpeg, 24, 32, [](UINT, UINT) { return kRed; });
    wic.Write(blue, GUID_ContainerFormatBmp, 32, 24, [](UINT, UINT) { return kBlue; });
    std::ofstream(broken, std::ios::binary) << "not a picture";
    LaidOutDesktop desktop(kTwoMonitors);
    // With fewer pictures than screens, the pictures are taken again from the first.
    const struct {
        std::vector<fs::path> images;
        COLORREF left;
        COLORREF right;
    } cases[] = {{{red, blue}, kRed, kBlue}, {{red}, kRed, kRed}};
    for (const auto& test : cases) {
        for (int position = 0; position <= 4; ++position) {
            SCOPED_TRACE(testing::Message() << test.images.size() << " pictures at " << position);
            ASSERT_EQ(desktop.ApplyEach(test.images, position), SetOutcome::Set);
            WString path;
            std::uint32_t style = 99;
            ASSERT_TRUE(desktop.GetWallpaper(&path, &style));
            EXPECT_TRUE(EqualsNoCase(path, PathToText(red))) << ToUtf8(path);
            EXPECT_EQ(style, static_cast<std::uint32_t>(position));
            const auto [wallpaperStyle, tileWallpaper] = StyleValuesInRegistry();
            EXPECT_EQ(wallpaperStyle, L"0");
            EXPECT_EQ(tileWallpaper, L"1");
            const auto shown = wic.Read(ShellFile());
            ASSERT_EQ(shown.width, 112u);
            ASSERT_EQ(shown.height, 64u);
            // Each monitor's middle, and the corners neither covers.
            EXPECT_TRUE(Near(shown.At(24, 32), test.left)) << std::hex << shown.At(24, 32);
            EXPECT_TRUE(Near(shown.At(80, 32), test.right)) << std::hex << shown.At(80, 32);
            EXPECT_EQ(shown.At(80, 2), kBlack);
            EXPECT_EQ(shown.At(80, 60), kBlack);
        }
    }
    // A picture that cannot be read sets none.
    const ShellState before = ShellState::Now(wic);
    EXPECT_EQ(desktop.ApplyEach({red, broken}, 4), SetOutcome::Unreadable);
    EXPECT_EQ(ShellState::Now(wic), before);
}

// Whatever the old wallpaper's style (the span included, which a wallpaper
// for every monitor set before this program may have), putting back the
// recorded path and style after pictures for each monitor shows it again
// with its own style values, over the tiled picture of the virtual screen.
TEST(Win32Desktop, RestoringAfterPicturesForEachMonitorPutsTheOldStyleBack) {
    TempFolder folder;
    Wic wic;
    const auto [old, first, second] = OldAndTwoPictures(folder, wic);
    LaidOutDesktop desktop(kTwoMonitors);
    for (const int oldStyle : {0, 1, 3, 4, 5}) {
        SCOPED_TRACE(oldStyle);
        ASSERT_TRUE(desktop.SetWallpaper(old, oldStyle));
        const Recorded recorded = Recorded::Of(desktop);
        EXPECT_EQ(recorded.style, static_cast<std::uint32_t>(oldStyle));
        const ShellState before = ShellState::Now(wic);
        ASSERT_EQ(desktop.ApplyEach({first, second}, 4), SetOutcome::Set);
        ASSERT_NE(ShellState::Now(wic), before);
        ASSERT_TRUE(recorded.Restore(desktop));
        EXPECT_EQ(ShellState::Now(wic), before);
        WString path;
        std::uint32_t style = 99;
        ASSERT_TRUE(desktop.GetWallpaper(&path, &style));
        EXPECT_TRUE(EqualsNoCase(path, PathToText(old))) << ToUtf8(path);
        EXPECT_EQ(style, static_cast<std::uint32_t>(oldStyle));
    }
}

} // namespace
} // namespace zarvo

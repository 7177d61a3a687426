#include "platform/win32/Win32WallpaperBitmap.h"

#include "common/ExifOrientation.h"
#include "engine/WallpaperPosition.h"
#include "platform/win32/Win32FileOps.h"

#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace zarvo {

namespace {

using Microsoft::WRL::ComPtr;

constexpr UINT kBytesPerPixel = 3;

// BMP rows are padded to whole 32-bit words.
UINT StrideOf(UINT width) {
    return (width * kBytesPerPixel + 3) & ~3u;
}

// The other side of a scaled picture whose one side is known, never 0.
UINT Scaled(UINT side, UINT from, UINT to) {
    const std::uint64_t scaled = (static_cast<std::uint64_t>(side) * to + from / 2) / from;
    return static_cast<UINT>(std::clamp<std::uint64_t>(scaled, 1, std::numeric_limits<INT>::max()));
}

// A BMP file in the making: its stream, its encoder and its one frame.
class BmpWriter {
public:
    explicit BmpWriter(IWICImagingFactory* factory) : factory_(factory) {}

    bool Open(const std::wstring& file, UINT width, UINT height) {
        if (FAILED(factory_->CreateStream(&stream_)) ||
            FAILED(stream_->InitializeFromFilename(file.c_str(), GENERIC_WRITE)) ||
            FAILED(factory_->CreateEncoder(GUID_ContainerFormatBmp, nullptr, &encoder_)) ||
            FAILED(encoder_->Initialize(stream_.Get(), WICBitmapEncoderNoCache))) {
            return false;
        }
        ComPtr<IPropertyBag2> options;
        if (FAILED(encoder_->CreateNewFrame(&frame_, &options)) || FAILED(frame_->Initialize(options.Get())) ||
            FAILED(frame_->SetSize(width, height))) {
            return false;
        }
        // The encoder answers with the format it will really write; only the
        // one our pixels are in will do.
        WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
        return SUCCEEDED(frame_->SetPixelFormat(&format)) && format == GUID_WICPixelFormat24bppBGR;
    }

    IWICBitmapFrameEncode* Frame() const { return frame_.Get(); }

    bool Commit() { return SUCCEEDED(frame_->Commit()) && SUCCEEDED(encoder_->Commit()); }

private:
    IWICImagingFactory* factory_;
    ComPtr<IWICStream> stream_;
    ComPtr<IWICBitmapEncoder> encoder_;
    ComPtr<IWICBitmapFrameEncode> frame_;
};

// A photo's EXIF orientation, 1 when it has none. WIC's own reading where it
// has one; otherwise ours of the file's start, where a JPEG keeps its EXIF
// data (Wine's WIC reads no metadata from JPEG files).
int OrientationOf(IWICBitmapFrameDecode* frame, const std::wstring& image) {
    ComPtr<IWICMetadataQueryReader> reader;
    if (SUCCEEDED(frame->GetMetadataQueryReader(&reader))) {
        PROPVARIANT value;
        PropVariantInit(&value);
        if (SUCCEEDED(reader->GetMetadataByName(L"/app1/ifd/{ushort=274}", &value))) {
            const int orientation = value.vt == VT_UI2 ? value.uiVal : 1;
            PropVariantClear(&value);
            if (orientation >= 1 && orientation <= 8) {
                return orientation;
            }
        }
    }
    // A JPEG's EXIF segment is at most 64 KiB and comes before the picture's
    // data; a PNG's eXIf chunk may come after its pixels, so a PNG is read to
    // its end (WIC is about to decode all of it in any case).
    constexpr std::size_t kHeadBytes = 256 * 1024;
    constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G'};
    FILE* in = _wfopen(image.c_str(), L"rb");
    if (in == nullptr) {
        return 1;
    }
    std::vector<std::uint8_t> bytes(kHeadBytes);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    const bool png = bytes.size() >= sizeof kPngSignature &&
                     std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin());
    if (png && bytes.size() == kHeadBytes) {
        std::uint8_t chunk[64 * 1024];
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
    }
    std::fclose(in);
    return png ? ExifOrientation::FromPng(bytes) : ExifOrientation::FromJpeg(bytes);
}

// The 24-bit picture turned the right way up, in memory: WIC's flip-rotator
// is not used because Wine's only flips top to bottom.
ComPtr<IWICBitmapSource> Upright(IWICImagingFactory* factory, IWICBitmapSource* stored, int orientation) {
    UINT width = 0;
    UINT height = 0;
    if (FAILED(stored->GetSize(&width, &height)) || width == 0 || height == 0) {
        return nullptr;
    }
    const std::uint64_t bytes = std::uint64_t{width} * height * kBytesPerPixel;
    if (bytes > std::numeric_limits<UINT>::max() || width > std::numeric_limits<INT>::max() / kBytesPerPixel) {
        return nullptr;
    }
    std::vector<BYTE> pixels(static_cast<std::size_t>(bytes));
    if (FAILED(stored->CopyPixels(nullptr, width * kBytesPerPixel, static_cast<UINT>(bytes), pixels.data()))) {
        return nullptr;
    }
    const bool swaps = ExifOrientation::SwapsSides(orientation);
    const UINT uprightWidth = swaps ? height : width;
    const UINT uprightHeight = swaps ? width : height;
    const auto w = static_cast<int>(width);
    const auto h = static_cast<int>(height);
    // Each upright pixel is fetched from where it is stored, stepping through
    // the stored picture as the orientation runs.
    const auto at = [&](int x, int y) {
        const auto r = ExifOrientation::Stored(orientation, {x, y, 1, 1}, w, h);
        return (std::ptrdiff_t{r.y} * w + r.x) * std::ptrdiff_t{kBytesPerPixel};
    };
    const std::ptrdiff_t origin = at(0, 0);
    const std::ptrdiff_t stepX = at(1, 0) - origin;
    const std::ptrdiff_t stepY = at(0, 1) - origin;
    std::vector<BYTE> upright(pixels.size());
    BYTE* out = upright.data();
    for (UINT y = 0; y < uprightHeight; ++y) {
        std::ptrdiff_t from = origin + static_cast<std::ptrdiff_t>(y) * stepY;
        for (UINT x = 0; x < uprightWidth; ++x, from += stepX) {
            std::copy_n(&pixels[static_cast<std::size_t>(from)], kBytesPerPixel, out);
            out += kBytesPerPixel;
        }
    }
    ComPtr<IWICBitmap> bitmap;
    if (FAILED(factory->CreateBitmapFromMemory(uprightWidth, uprightHeight, GUID_WICPixelFormat24bppBGR,
                                               uprightWidth * kBytesPerPixel, static_cast<UINT>(bytes), upright.data(),
                                               &bitmap))) {
        return nullptr;
    }
    return bitmap;
}

// The picture's first frame as 24-bit BGR pixels, the right way up.
ComPtr<IWICBitmapSource> ReadPicture(IWICImagingFactory* factory, const std::wstring& image) {
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(factory->CreateDecoderFromFilename(image.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                  &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom))) {
        return nullptr;
    }
    const int orientation = OrientationOf(frame.Get(), image);
    if (orientation == 1) {
        return converter;
    }
    return Upright(factory, converter.Get(), orientation);
}

// A rectangle of the canvas, right and bottom edges outside it.
struct Area {
    std::int64_t left;
    std::int64_t top;
    std::int64_t right;
    std::int64_t bottom;

    bool Empty() const { return right <= left || bottom <= top; }
    Area Within(const Area& other) const {
        return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom)};
    }
};

// The picture at the given size, scaled where it is not.
ComPtr<IWICBitmapSource> AtSize(IWICImagingFactory* factory, IWICBitmapSource* picture, UINT width, UINT height) {
    UINT ownWidth = 0;
    UINT ownHeight = 0;
    picture->GetSize(&ownWidth, &ownHeight);
    if (ownWidth == width && ownHeight == height) {
        return picture;
    }
    ComPtr<IWICBitmapScaler> scaler;
    if (FAILED(factory->CreateBitmapScaler(&scaler)) ||
        FAILED(scaler->Initialize(picture, width, height, WICBitmapInterpolationModeFant))) {
        return nullptr;
    }
    return scaler;
}

// A canvas of 24-bit rows in memory.
struct Canvas {
    UINT width;
    UINT height;
    UINT stride;
    std::vector<BYTE>& pixels;

    BYTE* At(std::int64_t x, std::int64_t y) const {
        return pixels.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * kBytesPerPixel;
    }
};

// Copies what lies within clip of source (width x height, its top left
// corner at left, top of the canvas); only those pixels are decoded.
bool DrawClipped(IWICBitmapSource* source, UINT width, UINT height, std::int64_t left, std::int64_t top,
                 const Area& clip, const Canvas& canvas) {
    const Area seen = Area{left, top, left + width, top + height}.Within(clip);
    if (seen.Empty()) {
        return true;
    }
    const WICRect within{static_cast<INT>(seen.left - left), static_cast<INT>(seen.top - top),
                         static_cast<INT>(seen.right - seen.left), static_cast<INT>(seen.bottom - seen.top)};
    BYTE* const first = canvas.At(seen.left, seen.top);
    const auto room = static_cast<UINT>(canvas.pixels.data() + canvas.pixels.size() - first);
    return SUCCEEDED(source->CopyPixels(&within, canvas.stride, room, first));
}

// The picture drawn on a canvas filled with the background colour.
bool Compose(IWICImagingFactory* factory, IWICBitmapSource* picture, const Win32WallpaperBitmap::Layout& layout,
             COLORREF background, BmpWriter& writer) {
    const ComPtr<IWICBitmapSource> placed = AtSize(factory, picture, layout.pictureWidth, layout.pictureHeight);
    if (!placed) {
        return false;
    }
    const UINT stride = StrideOf(layout.canvasWidth);
    const std::size_t size = static_cast<std::size_t>(stride) * layout.canvasHeight;
    std::vector<BYTE> pixels(size, 0);
    const Canvas canvas{layout.canvasWidth, layout.canvasHeight, stride, pixels};
    for (UINT y = 0; y < layout.canvasHeight; ++y) {
        for (UINT x = 0; x < layout.canvasWidth; ++x) {
            BYTE* pixel = canvas.At(x, y);
            pixel[0] = GetBValue(background);
            pixel[1] = GetGValue(background);
            pixel[2] = GetRValue(background);
        }
    }
    if (!DrawClipped(placed.Get(), layout.pictureWidth, layout.pictureHeight, layout.left, layout.top,
                     {0, 0, layout.canvasWidth, layout.canvasHeight}, canvas)) {
        return false;
    }
    return SUCCEEDED(writer.Frame()->WritePixels(layout.canvasHeight, stride, static_cast<UINT>(size), pixels.data()));
}

// Tiles the area from its corner: the pixels of the picture one tile shows
// there are decoded once, then copied along the rows and down.
bool DrawTiled(IWICBitmapSource* picture, UINT width, UINT height, const Area& area, const Canvas& canvas) {
    const std::int64_t tileWidth = std::min<std::int64_t>(width, area.right - area.left);
    const std::int64_t tileHeight = std::min<std::int64_t>(height, area.bottom - area.top);
    if (!DrawClipped(picture, width, height, area.left, area.top,
                     {area.left, area.top, area.left + tileWidth, area.top + tileHeight}, canvas)) {
        return false;
    }
    const auto rowBytes = static_cast<std::size_t>(area.right - area.left) * kBytesPerPixel;
    for (std::int64_t y = area.top; y < area.bottom; ++y) {
        BYTE* row = canvas.At(area.left, y);
        if (y >= area.top + tileHeight) {
            std::memcpy(row, canvas.At(area.left, y - tileHeight), rowBytes);
            continue;
        }
        for (std::int64_t x = area.left + tileWidth; x < area.right; x += tileWidth) {
            const auto pixels = static_cast<std::size_t>(std::min(tileWidth, area.right - x));
            std::memcpy(canvas.At(x, y), row, pixels * kBytesPerPixel);
        }
    }
    return true;
}

// The picture laid out at the position on one screen's area of the canvas.
bool DrawOnScreen(IWICImagingFactory* factory, IWICBitmapSource* picture, int position, const Area& area,
                  const Canvas& canvas) {
    UINT width = 0;
    UINT height = 0;
    if (FAILED(picture->GetSize(&width, &height)) || width == 0 || height == 0) {
        return false;
    }
    if (position == position::Tile) {
        return DrawTiled(picture, width, height, area, canvas);
    }
    const auto screenWidth = static_cast<UINT>(area.right - area.left);
    const auto screenHeight = static_cast<UINT>(area.bottom - area.top);
    const auto layout = Win32WallpaperBitmap::Place(width, height, position, {screenWidth, screenHeight, 0});
    std::int64_t left = layout.left;
    std::int64_t top = layout.top;
    // Place leaves a picture at its own size for the shell to centre.
    if (position != position::Stretch && position != position::Fit && position != position::Fill) {
        left = (std::int64_t{screenWidth} - layout.pictureWidth) / 2;
        top = (std::int64_t{screenHeight} - layout.pictureHeight) / 2;
    }
    const ComPtr<IWICBitmapSource> placed = AtSize(factory, picture, layout.pictureWidth, layout.pictureHeight);
    return placed && DrawClipped(placed.Get(), layout.pictureWidth, layout.pictureHeight, area.left + left,
                                 area.top + top, area, canvas);
}

// Turns the rows and columns around so that the canvas starts at column x,
// row y; what came before follows at its right and bottom edges.
void Roll(const Canvas& canvas, UINT x, UINT y) {
    std::rotate(canvas.pixels.begin(), canvas.pixels.begin() + static_cast<std::ptrdiff_t>(y) * canvas.stride,
                canvas.pixels.end());
    if (x == 0) {
        return;
    }
    for (UINT row = 0; row < canvas.height; ++row) {
        BYTE* first = canvas.At(0, row);
        std::rotate(first, first + static_cast<std::size_t>(x) * kBytesPerPixel,
                    first + static_cast<std::size_t>(canvas.width) * kBytesPerPixel);
    }
}

constexpr std::uint64_t kBmpHeaderBytes = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);

// The canvas as a BMP file, written here rather than by WIC's encoder, which
// would hold a second copy of a canvas that spans every screen.
bool WriteBmp(const std::wstring& file, const Canvas& canvas) {
    BITMAPFILEHEADER header{};
    header.bfType = 0x4d42; // "BM"
    header.bfOffBits = static_cast<DWORD>(kBmpHeaderBytes);
    header.bfSize = static_cast<DWORD>(kBmpHeaderBytes + canvas.pixels.size());
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = static_cast<LONG>(canvas.width);
    info.biHeight = static_cast<LONG>(canvas.height); // bottom row first
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(canvas.pixels.size());
    FILE* out = _wfopen(file.c_str(), L"wb");
    if (out == nullptr) {
        return false;
    }
    bool written = std::fwrite(&header, sizeof(header), 1, out) == 1 && std::fwrite(&info, sizeof(info), 1, out) == 1;
    for (UINT y = canvas.height; written && y-- > 0;) {
        written = std::fwrite(canvas.At(0, y), 1, canvas.stride, out) == canvas.stride;
    }
    return std::fclose(out) == 0 && written;
}

bool WriteFile(IWICImagingFactory* factory, const std::wstring& image, int position, const WallpaperScreen& screen,
               const std::wstring& file) {
    // Every hold on the picture and on the new file ends with this call,
    // before the file is moved into place: the picture may be the target.
    const ComPtr<IWICBitmapSource> picture = ReadPicture(factory, image);
    UINT width = 0;
    UINT height = 0;
    if (!picture || FAILED(picture->GetSize(&width, &height)) || width == 0 || height == 0) {
        return false;
    }
    const auto layout = Win32WallpaperBitmap::Place(width, height, position, screen);
    BmpWriter writer(factory);
    if (!writer.Open(file, layout.canvasWidth, layout.canvasHeight)) {
        return false;
    }
    const bool asItIs = layout.canvasWidth == width && layout.canvasHeight == height && layout.left == 0 &&
                        layout.top == 0 && layout.pictureWidth == width && layout.pictureHeight == height;
    const bool written = asItIs ? SUCCEEDED(writer.Frame()->WriteSource(picture.Get(), nullptr))
                                : Compose(factory, picture.Get(), layout, screen.background, writer);
    return written && writer.Commit();
}

// A picture file opened by WIC, its first frame undecoded; the frame reads
// through the decoder, which is kept with it.
struct OpenedPicture {
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
};

OpenedPicture Open(const std::wstring& image) {
    OpenedPicture opened;
    if (FAILED(
            CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&opened.factory))) ||
        FAILED(opened.factory->CreateDecoderFromFilename(image.c_str(), nullptr, GENERIC_READ,
                                                         WICDecodeMetadataCacheOnDemand, &opened.decoder)) ||
        FAILED(opened.decoder->GetFrame(0, &opened.frame))) {
        opened.frame.Reset();
    }
    return opened;
}

} // namespace

Win32WallpaperBitmap::Layout Win32WallpaperBitmap::Place(UINT width, UINT height, int position,
                                                         const WallpaperScreen& screen) {
    Layout layout{width, height, width, height, 0, 0};
    if (position != position::Stretch && position != position::Fit && position != position::Fill) {
        return layout;
    }
    layout.canvasWidth = screen.width;
    layout.canvasHeight = screen.height;
    layout.pictureWidth = screen.width;
    layout.pictureHeight = screen.height;
    if (position == position::Stretch) {
        return layout;
    }
    // Fit keeps the whole picture and leaves bars; fill covers the screen and
    // crops. Either way the side that decides is the one whose ratio wins.
    const bool wider =
        static_cast<std::uint64_t>(width) * screen.height > static_cast<std::uint64_t>(screen.width) * height;
    if (wider == (position == position::Fit)) {
        layout.pictureHeight = Scaled(height, width, screen.width);
    } else {
        layout.pictureWidth = Scaled(width, height, screen.height);
    }
    layout.left = (static_cast<INT>(screen.width) - static_cast<INT>(layout.pictureWidth)) / 2;
    layout.top = (static_cast<INT>(screen.height) - static_cast<INT>(layout.pictureHeight)) / 2;
    return layout;
}

bool Win32WallpaperBitmap::ShellShowsAsItIs(const std::wstring& image, int position) {
    if (position == position::Stretch || position == position::Fit || position == position::Fill) {
        return false;
    }
    // By content, not by name: the shell reads the file, not its extension.
    FILE* in = _wfopen(image.c_str(), L"rb");
    if (in == nullptr) {
        return false;
    }
    char magic[2] = {};
    const bool read = std::fread(magic, 1, sizeof magic, in) == sizeof magic;
    std::fclose(in);
    return read && magic[0] == 'B' && magic[1] == 'M';
}

bool Win32WallpaperBitmap::Opens(const std::wstring& image) {
    return Open(image).frame != nullptr;
}

bool Win32WallpaperBitmap::StoredOnItsSide(const std::wstring& image) {
    const OpenedPicture opened = Open(image);
    return opened.frame && OrientationOf(opened.frame.Get(), image) != 1;
}

bool Win32WallpaperBitmap::Write(const std::wstring& image, int position, const WallpaperScreen& screen,
                                 const std::wstring& target) {
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)))) {
        return false;
    }
    return Win32FileOps::ReplaceThroughTemporary(target, [&](const std::wstring& temporary) {
        return WriteFile(factory.Get(), image, position, screen, temporary);
    });
}

Win32WallpaperBitmap::Result Win32WallpaperBitmap::WriteLayout(const std::vector<std::filesystem::path>& images,
                                                               const std::vector<ScreenArea>& screens,
                                                               const LayoutBounds& bounds, POINT corner, int position,
                                                               const std::wstring& target) {
    if (images.empty() || bounds.width <= 0 || bounds.height <= 0) {
        return Result::NotWritten;
    }
    const auto width = static_cast<UINT>(bounds.width);
    const auto height = static_cast<UINT>(bounds.height);
    // A BMP file tells its size in 32 bits.
    const std::uint64_t stride = (std::uint64_t{width} * kBytesPerPixel + 3) & ~std::uint64_t{3};
    if (stride * height > std::numeric_limits<DWORD>::max() - kBmpHeaderBytes) {
        return Result::NotWritten;
    }
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)))) {
        return Result::NotWritten;
    }
    std::vector<BYTE> pixels(static_cast<std::size_t>(stride * height), 0);
    const Canvas canvas{width, height, static_cast<UINT>(stride), pixels};
    const Area whole{0, 0, width, height};
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const ScreenArea& screen = screens[i];
        const std::int64_t left = std::int64_t{screen.left} - bounds.left;
        const std::int64_t top = std::int64_t{screen.top} - bounds.top;
        const Area area = Area{left, top, left + screen.width, top + screen.height}.Within(whole);
        if (area.Empty()) {
            continue;
        }
        // Each picture is let go before the next is read.
        const ComPtr<IWICBitmapSource> picture = ReadPicture(factory.Get(), images[i % images.size()].wstring());
        if (!picture || !DrawOnScreen(factory.Get(), picture.Get(), position, area, canvas)) {
            return Result::Unreadable;
        }
    }
    const auto startAt = [](std::int64_t point, int origin, UINT side) {
        const std::int64_t offset = (point - origin) % side;
        return static_cast<UINT>(offset < 0 ? offset + side : offset);
    };
    Roll(canvas, startAt(corner.x, bounds.left, width), startAt(corner.y, bounds.top, height));
    const bool written = Win32FileOps::ReplaceThroughTemporary(
        target, [&](const std::wstring& temporary) { return WriteBmp(temporary, canvas); });
    return written ? Result::Written : Result::NotWritten;
}

} // namespace zarvo

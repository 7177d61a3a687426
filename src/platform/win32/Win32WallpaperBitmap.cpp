#include "platform/win32/Win32WallpaperBitmap.h"

#include "common/ExifOrientation.h"
#include "engine/WallpaperPosition.h"
#include "platform/win32/Win32FileOps.h"

#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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

// The picture drawn on a canvas filled with the background colour.
bool Compose(IWICImagingFactory* factory, IWICBitmapSource* picture, const Win32WallpaperBitmap::Layout& layout,
             COLORREF background, BmpWriter& writer) {
    ComPtr<IWICBitmapSource> placed = picture;
    UINT width = 0;
    UINT height = 0;
    picture->GetSize(&width, &height);
    if (width != layout.pictureWidth || height != layout.pictureHeight) {
        ComPtr<IWICBitmapScaler> scaler;
        if (FAILED(factory->CreateBitmapScaler(&scaler)) ||
            FAILED(scaler->Initialize(picture, layout.pictureWidth, layout.pictureHeight,
                                      WICBitmapInterpolationModeFant))) {
            return false;
        }
        placed = scaler;
    }

    const UINT stride = StrideOf(layout.canvasWidth);
    const std::size_t size = static_cast<std::size_t>(stride) * layout.canvasHeight;
    std::vector<BYTE> canvas(size, 0);
    for (UINT y = 0; y < layout.canvasHeight; ++y) {
        BYTE* row = canvas.data() + static_cast<std::size_t>(y) * stride;
        for (UINT x = 0; x < layout.canvasWidth; ++x) {
            row[x * kBytesPerPixel] = GetBValue(background);
            row[x * kBytesPerPixel + 1] = GetGValue(background);
            row[x * kBytesPerPixel + 2] = GetRValue(background);
        }
    }

    // The part of the scaled picture that lies on the canvas.
    const UINT left = static_cast<UINT>(std::max(layout.left, 0));
    const UINT top = static_cast<UINT>(std::max(layout.top, 0));
    const WICRect visible{std::max(-layout.left, 0), std::max(-layout.top, 0),
                          static_cast<INT>(std::min(layout.pictureWidth, layout.canvasWidth - left)),
                          static_cast<INT>(std::min(layout.pictureHeight, layout.canvasHeight - top))};
    const std::size_t offset = static_cast<std::size_t>(top) * stride + left * kBytesPerPixel;
    if (FAILED(placed->CopyPixels(&visible, stride, static_cast<UINT>(size - offset), canvas.data() + offset))) {
        return false;
    }
    return SUCCEEDED(writer.Frame()->WritePixels(layout.canvasHeight, stride, static_cast<UINT>(size), canvas.data()));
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

bool Win32WallpaperBitmap::StoredOnItsSide(const std::wstring& image) {
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) ||
        FAILED(factory->CreateDecoderFromFilename(image.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                  &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame))) {
        return false;
    }
    return OrientationOf(frame.Get(), image) != 1;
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

} // namespace zarvo

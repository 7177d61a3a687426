#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace zarvo {

// How a photo's stored pixels are turned to be seen the right way up, as its
// EXIF data says (TIFF's tag 274): 1 as stored, 2 mirrored left to right, 3
// turned half round, 4 mirrored top to bottom, 5 mirrored about the diagonal
// from the top left, 6 turned a quarter clockwise, 7 mirrored about the other
// diagonal, 8 turned a quarter anticlockwise.
//
// The bytes come from any file at all, so every offset and count is checked
// before it is followed; whatever is missing, malformed or unknown reads as 1.
class ExifOrientation {
public:
    // A rectangle in a picture's pixels.
    struct Rect {
        int x;
        int y;
        int width;
        int height;
    };

    // From TIFF-structured EXIF data: the bytes after "Exif\0\0" in a JPEG's
    // APP1 segment, or the data of a PNG's eXIf chunk. Only the first IFD is
    // read; nothing else it points to is followed.
    static int FromTiff(std::span<const std::uint8_t> tiff);
    // The TIFF data of a JPEG's first Exif APP1 segment before its scan;
    // empty when there is none.
    static std::span<const std::uint8_t> JpegExif(std::span<const std::uint8_t> jpeg);
    static int FromJpeg(std::span<const std::uint8_t> jpeg) { return FromTiff(JpegExif(jpeg)); }
    // A PNG's eXIf chunk's data (a TIFF header and its directories) as it is
    // in the file, before or after the pixels; nothing when there is none or
    // the chunks are broken.
    static std::optional<std::span<const std::uint8_t>> PngExif(std::span<const std::uint8_t> png);
    static int FromPng(std::span<const std::uint8_t> png) {
        const auto exif = PngExif(png);
        return exif ? FromTiff(*exif) : 1;
    }

    // 5 to 8: the upright picture is as wide as the stored one is high.
    static bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }
    // Where the upright picture's rectangle lies in the stored picture of
    // storedWidth x storedHeight; a single pixel is a rectangle of 1 x 1.
    static Rect Stored(int orientation, Rect upright, int storedWidth, int storedHeight);
};

} // namespace zarvo

/*
 * Decodes a Windows bitmap held in memory into an RgbImage, or gives nothing when the header is
 * unknown, the format is unsupported, or the pixel rows would run past the file's end. Decode
 * reads the 14-byte file header, then either the 12-byte core header or an info header of 40 bytes
 * or more. It then settles the channel masks for 16 and 32 bits, builds a palette for 8 bits or
 * fewer, and checks that every row fits before converting pixel by pixel. Le16 and Le32 read
 * little-endian fields, and Channel widens a masked field to 8 bits.
 */
#include "platform/posix/BmpDecoder.h"

#include <bit>

namespace zarvo {

namespace {

// Little-endian read of two bytes; the caller must make sure that at + 1 lies inside b.
std::uint32_t Le16(const std::vector<std::uint8_t>& b, size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}

std::uint32_t Le32(const std::vector<std::uint8_t>& b, size_t at) {
    // Composed from two 16-bit halves, low half first.
    return Le16(b, at) | Le16(b, at + 2) << 16;
}

// Scales a masked channel value to 0..255.
std::uint32_t Channel(std::uint32_t value, std::uint32_t mask) {
    if (mask == 0) {
        return 0;
    }
    // For mask 0x7C00, shift is 10 and max is 31, so a field of 31 gives 255 and a field of 16
    // gives 16 * 255 / 31 = 131.
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    return ((value & mask) >> shift) * 255u / max;
}

// Compression codes from the info header: 0 is uncompressed, 3 is bit fields.
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitFields = 3;

} // namespace

std::optional<RgbImage> BmpDecoder::Decode(const std::vector<std::uint8_t>& file) {
    // Twenty-six bytes hold the file header plus a whole core header, so every field read before
    // the header-size check is inside the file.
    if (file.size() < 26 || file[0] != 'B' || file[1] != 'M') {
        return std::nullopt;
    }
    // Byte offset of the first pixel row, counted from the start of the file.
    const std::uint32_t dataOffset = Le32(file, 10);
    const std::uint32_t headerSize = Le32(file, 14);
    // The sum is widened to 64 bits so that a huge headerSize cannot wrap around and pass the
    // bound.
    if (headerSize < 12 || 14 + static_cast<std::uint64_t>(headerSize) > file.size()) {
        return std::nullopt;
    }
    std::int64_t width;
    std::int64_t height;
    std::uint32_t bits;
    std::uint32_t compression = kRgb;
    std::uint32_t paletteCount = 0;
    size_t paletteEntrySize = 4;
    std::uint32_t masks[3] = {0, 0, 0};
    // Core header fields are 16 bits wide. Height is read as signed so that a negative value can
    // mark a top-down image. Its palette entries are 3 bytes each.
    if (headerSize == 12) {
        width = Le16(file, 18);
        height = static_cast<std::int16_t>(Le16(file, 20));
        bits = Le16(file, 24);
        paletteEntrySize = 3;
    } else {
        if (headerSize < 40) {
            return std::nullopt;
        }
        // Info header fields are signed 32 bits. The header-size check above keeps every read up
        // to offset 49 inside the file.
        width = static_cast<std::int32_t>(Le32(file, 18));
        height = static_cast<std::int32_t>(Le32(file, 22));
        bits = Le16(file, 28);
        compression = Le32(file, 30);
        // A count of 0 stands for the full 2^bits palette, as settled below.
        paletteCount = Le32(file, 46);
        if (compression == kBitFields) {
            // The masks follow a v3 header, or are part of a v4/v5 header.
            if (14 + 40 + 12 > file.size()) {
                return std::nullopt;
            }
            for (int k = 0; k < 3; ++k) {
                masks[k] = Le32(file, 54 + 4 * static_cast<size_t>(k));
            }
        }
    }
    // A negative height marks rows stored from the top; for example, -480 becomes topDown with a
    // height of 480.
    const bool topDown = height < 0;
    if (topDown) {
        height = -height;
    }
    // Both sides fit in 32 bits, so the 64-bit product cannot overflow before it is compared with
    // the pixel cap.
    if (width <= 0 || height <= 0 || width * height > kMaxImagePixels) {
        return std::nullopt;
    }
    // Uncompressed 16-bit pixels are 5-5-5 and uncompressed 32-bit pixels are 8-8-8. Only the mask
    // path in the pixel loop uses these masks.
    if (compression == kRgb && bits == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else if (compression == kRgb && bits == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0x00FF00;
        masks[2] = 0x0000FF;
    } else if (compression == kBitFields && bits != 16 && bits != 32) {
        return std::nullopt;
    } else if (compression != kRgb && compression != kBitFields) {
        return std::nullopt; // run-length and embedded formats are not supported
    }
    // Whatever the compression, only these six depths have a case in the pixel loop.
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return std::nullopt;
    }

    std::vector<std::uint32_t> palette;
    if (bits <= 8) {
        // For example, 4 bits gives 16 colours, and a stored count of 0 or above 16 is taken as
        // 16.
        const std::uint32_t maxColors = 1u << bits;
        if (paletteCount == 0 || paletteCount > maxColors) {
            paletteCount = maxColors;
        }
        // Palette entries are stored blue, green, red; an info-header entry has a fourth byte that
        // the stride of 4 skips.
        const size_t paletteStart = 14 + headerSize + (compression == kBitFields && headerSize == 40 ? 12 : 0);
        for (std::uint32_t k = 0; k < paletteCount; ++k) {
            const size_t at = paletteStart + k * paletteEntrySize;
            // Entries that would run past the file's end stop the read instead of failing the
            // decode.
            if (at + 3 > file.size()) {
                break;
            }
            palette.push_back(static_cast<std::uint32_t>(file[at + 2]) << 16 |
                              static_cast<std::uint32_t>(file[at + 1]) << 8 | file[at]);
        }
        // Pads missing entries with black so that any pixel index, up to 2^bits - 1, stays inside
        // the palette.
        palette.resize(maxColors, 0);
    }

    // Each row is padded to a multiple of 4 bytes; for example, 3 pixels at 24 bits is 72 bits,
    // which rounds up to 12 bytes.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bits + 31) / 32) * 4;
    // Checking dataOffset first keeps the subtraction from wrapping; the check then proves that
    // every pixel read below is inside the file.
    if (dataOffset > file.size() || stride * static_cast<std::uint64_t>(height) > file.size() - dataOffset) {
        return std::nullopt;
    }
    RgbImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(static_cast<size_t>(width * height));
    for (int row = 0; row < image.height; ++row) {
        const size_t line = dataOffset + static_cast<size_t>(stride) * static_cast<size_t>(row);
        // Bottom-up files store the last picture row first, so file row 0 lands at y = height - 1.
        const int y = topDown ? row : image.height - 1 - row;
        for (int x = 0; x < image.width; ++x) {
            std::uint32_t pixel;
            const auto ux = static_cast<size_t>(x);
            switch (bits) {
            case 1:
                // The most significant bit is the leftmost pixel; for example, x = 10 reads byte 1
                // and shifts it by 7 - 2 = 5.
                pixel = palette[(file[line + ux / 8] >> (7 - ux % 8)) & 1];
                break;
            case 4:
                // Even x takes the high nibble and odd x the low nibble.
                pixel = palette[(file[line + ux / 2] >> (ux % 2 == 0 ? 4 : 0)) & 0xF];
                break;
            case 8:
                pixel = palette[file[line + ux]];
                break;
            case 24:
                // Stored in blue, green, red byte order.
                pixel = static_cast<std::uint32_t>(file[line + ux * 3 + 2]) << 16 |
                        static_cast<std::uint32_t>(file[line + ux * 3 + 1]) << 8 | file[line + ux * 3];
                break;
            default: {
                // Reached only for 16 and 32 bits, since the other depths were refused above.
                const std::uint32_t raw = bits == 16 ? Le16(file, line + ux * 2) : Le32(file, line + ux * 4);
                pixel = Channel(raw, masks[0]) << 16 | Channel(raw, masks[1]) << 8 | Channel(raw, masks[2]);
                break;
            }
            }
            image.At(x, y) = pixel;
        }
    }
    return image;
}

} // namespace zarvo

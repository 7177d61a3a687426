/*
 * Decodes uncompressed and bit-field BMP pictures into an RgbImage, at the size and region a
 * DecodePlan chooses. Every byte comes through a Reader, which copies a range at an offset and
 * fails when that range lies outside the file; the span overload wraps an in-memory file in one.
 * The headers and palette are read once from the head of the file, and the claimed pixel data is
 * checked against the file size. Then only the rows and byte ranges the output samples are read,
 * one read per distinct source row.
 */
#include "platform/linux/images/BmpDecoder.h"

#include "platform/linux/images/NearestSampling.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace zarvo {

namespace {

// Little-endian reads, as BMP stores its fields; at + 1 must lie inside b.
std::uint32_t Le16(std::span<const std::uint8_t> b, size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}

std::uint32_t Le32(std::span<const std::uint8_t> b, size_t at) {
    return Le16(b, at) | Le16(b, at + 2) << 16;
}

// Scales a masked channel value to 0..255.
std::uint32_t Channel(std::uint32_t value, std::uint32_t mask) {
    // With the 5-bit red mask 0x7C00 the shift is 10 and max is 31, so raw 0x7C00 gives 31 * 255 /
    // 31 = 255 and 0x4000 gives 16 * 255 / 31 = 131. An empty mask yields 0 before any shift or
    // division.
    if (mask == 0) {
        return 0;
    }
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    return ((value & mask) >> shift) * 255u / max;
}

// The BMP compression codes for plain pixels and for pixels described by channel masks.
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint64_t kHeadBytes = 14 + 124 + 12 + 256 * 4;

} // namespace

std::optional<RgbImage> BmpDecoder::Decode(std::span<const std::uint8_t> file, const DecodePlan& plan) {
    return Decode(
        [file](std::uint64_t offset, std::span<std::uint8_t> into) {
            // Checking offset first and then the length against what remains keeps offset plus
            // size from overflowing.
            if (offset > file.size() || into.size() > file.size() - offset) {
                return false;
            }
            std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
            return true;
        },
        file.size(), plan);
}

std::optional<RgbImage> BmpDecoder::Decode(const Reader& read, std::uint64_t fileSize, const DecodePlan& plan) {
    // Every header (up to v5), its bit-field masks and a full palette.
    std::vector<std::uint8_t> head(static_cast<size_t>(std::min<std::uint64_t>(fileSize, kHeadBytes)));
    // Twenty-six bytes cover the 14-byte file header and the fields of the smallest, 12-byte
    // header; "BM" is the signature.
    if (head.size() < 26 || !read(0, head) || head[0] != 'B' || head[1] != 'M') {
        return std::nullopt;
    }
    const std::span<const std::uint8_t> file(head);
    const std::uint32_t dataOffset = Le32(file, 10);
    const std::uint32_t headerSize = Le32(file, 14);
    // At most kHeadBytes are read, so a header that claims more than fits there fails here.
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
    // The 12-byte core header has 16-bit sizes and 3-byte palette entries. Its width is unsigned,
    // while a negative height still marks a top-down picture.
    if (headerSize == 12) {
        width = Le16(file, 18);
        height = static_cast<std::int16_t>(Le16(file, 20));
        bits = Le16(file, 24);
        paletteEntrySize = 3;
    } else {
        if (headerSize < 40) {
            return std::nullopt;
        }
        width = static_cast<std::int32_t>(Le32(file, 18));
        height = static_cast<std::int32_t>(Le32(file, 22));
        bits = Le16(file, 28);
        compression = Le32(file, 30);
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
    // A negative height stores rows top to bottom; a positive one stores them bottom to top, which
    // the row read below reverses.
    const bool topDown = height < 0;
    if (topDown) {
        height = -height;
    }
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) {
        return std::nullopt;
    }
    // Without bit fields, 16-bit pixels take the default 5-5-5 layout and 32-bit pixels take 8-8-8
    // in the low three bytes, so both go through the mask path below.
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
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return std::nullopt;
    }

    std::vector<std::uint32_t> palette;
    if (bits <= 8) {
        // A missing or oversized colour count means a full palette; for example, 4 bits with a
        // count of 0 reads 16 entries.
        const std::uint32_t maxColors = 1u << bits;
        if (paletteCount == 0 || paletteCount > maxColors) {
            paletteCount = maxColors;
        }
        // With a 40-byte header and bit fields, the 12 bytes of masks sit between the header and
        // the palette.
        const size_t paletteStart = 14 + headerSize + (compression == kBitFields && headerSize == 40 ? 12 : 0);
        for (std::uint32_t k = 0; k < paletteCount; ++k) {
            const size_t at = paletteStart + k * paletteEntrySize;
            if (at + 3 > file.size()) {
                break;
            }
            palette.push_back(static_cast<std::uint32_t>(file[at + 2]) << 16 |
                              static_cast<std::uint32_t>(file[at + 1]) << 8 | file[at]);
        }
        // Entries past the bytes read stay black, so every index a pixel can hold finds an entry.
        palette.resize(maxColors, 0);
    }

    // The pixels the header claims must all be in the file: a picture is
    // never made up from a few bytes.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bits + 31) / 32) * 4;
    // Rows are padded to a multiple of 4 bytes: 10 pixels at 24 bits are 240 bits, rounded up to
    // 256 bits, so 32 bytes. Comparing with what remains after dataOffset keeps the sum from
    // overflowing.
    if (dataOffset > fileSize || stride * static_cast<std::uint64_t>(height) > fileSize - dataOffset) {
        return std::nullopt;
    }
    const auto region = plan.choose(static_cast<int>(width), static_cast<int>(height));
    if (!region || !region->FitsIn(width, height)) {
        return std::nullopt;
    }
    RgbImage image;
    image.width = region->outWidth;
    image.height = region->outHeight;
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    // Each output pixel takes the picture's pixel nearest to its centre; of
    // each row only the bytes of the region's columns are read.
    auto nearest = [](int start, int length, int out, int i) {
        return static_cast<int>(NearestLine(start, length, out, i));
    };
    // Only the bytes from firstByte up to endByte of each row are read. At 4 bits, a region from x
    // = 3 of width 4 reads from byte 3 * 4 / 8 = 1 up to but not including byte (7 * 4 + 7) / 8 =
    // 4.
    const std::uint64_t firstByte = static_cast<std::uint64_t>(region->x) * bits / 8;
    const std::uint64_t endByte = (static_cast<std::uint64_t>(region->x + std::int64_t{region->width}) * bits + 7) / 8;
    std::vector<std::uint8_t> line(static_cast<size_t>(endByte - firstByte));
    const std::span<const std::uint8_t> bytes(line);
    int lastRow = -1;
    for (int outY = 0; outY < image.height; ++outY) {
        const int y = nearest(region->y, region->height, image.height, outY);
        // Consecutive output rows that land on the same source row reuse the line already read.
        if (y != lastRow) {
            const std::uint64_t row =
                topDown ? static_cast<std::uint64_t>(y) : static_cast<std::uint64_t>(height - 1 - y);
            if (!read(dataOffset + stride * row + firstByte, line)) {
                return std::nullopt;
            }
            lastRow = y;
        }
        for (int outX = 0; outX < image.width; ++outX) {
            const auto ux = static_cast<std::uint64_t>(nearest(region->x, region->width, image.width, outX));
            // The offset of the pixel's first byte within the bytes read.
            const auto at = static_cast<size_t>(ux * bits / 8 - firstByte);
            std::uint32_t pixel;
            switch (bits) {
            case 1:
                // Within a byte the leftmost pixel takes the highest bits, so at 1 bit pixel ux
                // sits at bit 7 - ux % 8, and at 4 bits an even pixel is the high nibble.
                pixel = palette[(bytes[at] >> (7 - ux % 8)) & 1];
                break;
            case 4:
                pixel = palette[(bytes[at] >> (ux % 2 == 0 ? 4 : 0)) & 0xF];
                break;
            case 8:
                pixel = palette[bytes[at]];
                break;
            case 24:
                // 24-bit pixels are stored blue, green, red.
                pixel = static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
                        static_cast<std::uint32_t>(bytes[at + 1]) << 8 | bytes[at];
                break;
            default: {
                // Only 16 and 32 bits reach here, since the checks above leave no other depth;
                // each channel is scaled through its mask.
                const std::uint32_t raw = bits == 16 ? Le16(bytes, at) : Le32(bytes, at);
                pixel = Channel(raw, masks[0]) << 16 | Channel(raw, masks[1]) << 8 | Channel(raw, masks[2]);
                break;
            }
            }
            // Every path gives the pixel as 0x00RRGGBB.
            image.At(outX, outY) = pixel;
        }
    }
    return image;
}

} // namespace zarvo

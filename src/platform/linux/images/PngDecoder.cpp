#include "platform/linux/images/PngDecoder.h"

#include "platform/linux/images/NearestSampling.h"

#include <algorithm>
#include <cstring>
#include <png.h>
#include <vector>

namespace zarvo {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Deflate cannot expand its input more than about 1032 times, so a file
// smaller than its rows' bytes over that only claims its size.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// Far wider than any screen; past it libpng refuses the header itself.
constexpr std::uint32_t kMaxSide = 1u << 20;

// The ancillary chunks libpng still reads (transparency) are small; nothing
// beyond this is ever allocated for one.
constexpr png_alloc_size_t kMaxChunkBytes = 64 * 1024;

// libpng keeps a row as wide as its widest step (16-bit RGBA before it is
// scaled, 8 bytes a pixel) and the row before it for the filters; ours holds
// 4 bytes a pixel.
constexpr std::uint64_t kRowBytesPerPixel = 8 + 8 + 4;

struct Source {
    std::span<const std::uint8_t> file;
    std::size_t at = 0;
};

void ReadFromFile(png_structp png, png_bytep into, std::size_t count) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (count > source->file.size() - source->at) {
        png_error(png, "the file ends");
    }
    std::memcpy(into, source->file.data() + source->at, count);
    source->at += count;
}

// libpng's default handler prints; we only return to Decode.
[[noreturn]] void OnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// A pixel of the RGBA rows libpng hands us. Alpha is composed over black, as
// the parts of the screen no picture covers are.
std::uint32_t OverBlack(const png_byte* p) {
    const std::uint32_t a = p[3];
    auto channel = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return channel(p[0]) << 16 | channel(p[1]) << 8 | channel(p[2]);
}

// The buffers the decoding fills, owned by Decode's frame, which a jump out
// of libpng never leaves.
struct Buffers {
    RgbImage image;
    std::vector<png_byte> row;
    std::vector<std::int64_t> columns; // the picture's column each output column takes
    std::vector<std::int64_t> rows;    // likewise for rows, ascending
};

// Puts the output pixels that picture row y gives, from a row holding the
// picture's columns first, first + step, ... (an interlace pass's columns).
void Keep(Buffers& b, std::int64_t y, std::int64_t first, std::int64_t step) {
    const auto [from, to] = std::equal_range(b.rows.begin(), b.rows.end(), y);
    for (auto it = from; it != to; ++it) {
        const int outY = static_cast<int>(it - b.rows.begin());
        for (int outX = 0; outX < b.image.width; ++outX) {
            const std::int64_t x = b.columns[static_cast<std::size_t>(outX)];
            if (x >= first && (x - first) % step == 0) {
                b.image.At(outX, outY) = OverBlack(&b.row[static_cast<std::size_t>((x - first) / step) * 4]);
            }
        }
    }
}

// Only plain data lives in this frame, so leaving it by longjmp skips no
// destructor.
bool DecodeInto(std::span<const std::uint8_t> file, const DecodePlan& plan, Buffers& b) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    Source source{file, 0};
    png_set_read_fn(png, &source, ReadFromFile);
    // Every ancillary chunk but tRNS goes unread, so a huge compressed text or
    // colour profile costs neither memory nor inflating.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_cache_max(png, 16);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_read_info(png, info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    const std::uint64_t rowBytes = (std::uint64_t{width} * png_get_channels(png, info) * bitDepth + 7) / 8;
    if (std::uint64_t{height} * (1 + rowBytes) / kMaxInflateRatio > file.size() ||
        std::int64_t{width} * height > plan.maxPixels || width * kRowBytesPerPixel > plan.workingBytes) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const auto region = plan.choose(static_cast<int>(width), static_cast<int>(height));
    if (!region || !region->FitsIn(width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    // Whatever the file holds, 8-bit RGBA rows.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t{width} * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    b.image.width = region->outWidth;
    b.image.height = region->outHeight;
    b.image.pixels.assign(static_cast<std::size_t>(b.image.width) * static_cast<std::size_t>(b.image.height), 0);
    b.columns.resize(static_cast<std::size_t>(b.image.width));
    for (int i = 0; i < b.image.width; ++i) {
        b.columns[static_cast<std::size_t>(i)] = NearestLine(region->x, region->width, b.image.width, i);
    }
    b.rows.resize(static_cast<std::size_t>(b.image.height));
    for (int i = 0; i < b.image.height; ++i) {
        b.rows[static_cast<std::size_t>(i)] = NearestLine(region->y, region->height, b.image.height, i);
    }
    b.row.resize(std::size_t{width} * 4);

    if (interlace == PNG_INTERLACE_NONE) {
        // Down to the region's last row, and no further.
        const std::int64_t last = b.rows.back();
        for (std::int64_t y = 0; y <= last; ++y) {
            png_read_row(png, b.row.data(), nullptr);
            Keep(b, y, 0, 1);
        }
    } else {
        // Without libpng's interlace handling each pass comes as a picture of
        // its own (passes without pixels are skipped); each of its pixels is
        // where the pass's grid puts it.
        for (int pass = 0; pass < PNG_INTERLACE_ADAM7_PASSES; ++pass) {
            const png_uint_32 passRows = PNG_PASS_ROWS(height, pass);
            if (PNG_PASS_COLS(width, pass) == 0 || passRows == 0) {
                continue;
            }
            for (png_uint_32 r = 0; r < passRows; ++r) {
                png_read_row(png, b.row.data(), nullptr);
                Keep(b, PNG_ROW_FROM_PASS_ROW(r, pass), PNG_PASS_START_COL(pass), PNG_PASS_COL_OFFSET(pass));
            }
        }
    }
    // What follows the rows read is never looked at.
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

std::optional<RgbImage> PngDecoder::Decode(std::span<const std::uint8_t> file, const DecodePlan& plan) {
    if (file.size() < sizeof kSignature || !std::equal(std::begin(kSignature), std::end(kSignature), file.begin())) {
        return std::nullopt;
    }
    Buffers buffers;
    if (!DecodeInto(file, plan, buffers)) {
        return std::nullopt;
    }
    return std::move(buffers.image);
}

} // namespace zarvo

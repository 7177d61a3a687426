#include "platform/linux/images/JpegDecoder.h"

#include "platform/linux/images/NearestSampling.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace zarvo {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf escape;
};

// Real progressive pictures have about ten scans; each scan is a pass over
// the whole picture, so a file of thousands of tiny scans would take minutes.
constexpr int kMaxScans = 100;

// libjpeg's default handler ends the process; we return to Decode instead.
[[noreturn]] void OnFatalError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(errors->escape, 1);
}

void OnMessage(j_common_ptr) {}

void OnProgress(j_common_ptr common) {
    const auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number > kMaxScans) {
        OnFatalError(common);
    }
}

// Huffman coding spends at least one bit on every block of the first
// component (a DC code; a baseline block needs an end-of-block code too), so
// a file smaller than that only claims its size and would be decoded from
// made-up data. Arithmetic coding has no such floor; the cap on pixels keeps
// those pictures in check.
bool SizeCanBeHonest(const jpeg_decompress_struct& info, std::size_t fileSize) {
    if (info.arith_code) {
        return true;
    }
    const jpeg_component_info& first = info.comp_info[0];
    const auto blocks = static_cast<std::uint64_t>(first.width_in_blocks) * first.height_in_blocks;
    return blocks / 8 <= fileSize;
}

// The smallest scale M/8 at which the region still has its output size.
unsigned ScaleEighths(const PictureRegion& region) {
    for (unsigned m = 1; m < 8; ++m) {
        if (std::int64_t{region.width} * m / 8 >= region.outWidth &&
            std::int64_t{region.height} * m / 8 >= region.outHeight) {
            return m;
        }
    }
    return 8;
}

// [first, last) of the picture's span [start, start + length) at scale m/8.
void Scaled(int start, int length, unsigned m, JDIMENSION limit, JDIMENSION& first, JDIMENSION& last) {
    first = static_cast<JDIMENSION>(std::int64_t{start} * m / 8);
    last = static_cast<JDIMENSION>((std::int64_t{start + length} * m + 7) / 8);
    last = std::min(last, limit);
    first = std::min(first, last - 1);
}

// Which of count lines of the scaled span [first, last) the i-th one takes.
JDIMENSION Nearest(JDIMENSION first, JDIMENSION last, int count, int i) {
    return static_cast<JDIMENSION>(NearestLine(first, last - first, count, i));
}

// Only plain data lives in this frame (the vectors are the caller's), so
// leaving it by longjmp skips no destructor.
bool DecodeInto(std::span<const std::uint8_t> file, const DecodePlan& plan, RgbImage& image,
                std::vector<unsigned char>& row, std::vector<JDIMENSION>& columns) {
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnFatalError;
    errors.base.output_message = OnMessage;
    if (setjmp(errors.escape)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_progress_mgr progress{};
    progress.progress_monitor = OnProgress;
    info.progress = &progress;
    // Beyond this libjpeg gives up rather than allocate (progressive pictures
    // keep every coefficient of the whole picture, whatever the scale).
    info.mem->max_memory_to_use = static_cast<long>(std::clamp<std::size_t>(plan.workingBytes, 1, LONG_MAX));
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !SizeCanBeHonest(info, file.size()) ||
        std::int64_t{info.image_width} * info.image_height > plan.maxPixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const auto region = plan.choose(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
    if (!region || !region->FitsIn(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const unsigned m = ScaleEighths(*region);
    info.scale_num = m;
    info.scale_denom = 8;
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    JDIMENSION x0, x1, y0, y1;
    Scaled(region->x, region->width, m, info.output_width, x0, x1);
    Scaled(region->y, region->height, m, info.output_height, y0, y1);
    // libjpeg widens the crop to whole blocks; left is where it then starts.
    JDIMENSION left = x0;
    JDIMENSION cropWidth = x1 - x0;
    if (cropWidth < info.output_width) {
        jpeg_crop_scanline(&info, &left, &cropWidth);
    }
    const int outWidth = region->outWidth;
    const int outHeight = region->outHeight;
    columns.resize(static_cast<std::size_t>(outWidth));
    for (int i = 0; i < outWidth; ++i) {
        columns[static_cast<std::size_t>(i)] = Nearest(x0, x1, outWidth, i) - left;
    }
    image.width = outWidth;
    image.height = outHeight;
    image.pixels.assign(static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight), 0);
    row.resize(static_cast<std::size_t>(cropWidth) * 3);
    if (y0 > 0) {
        jpeg_skip_scanlines(&info, y0);
    }
    int out = 0;
    while (out < outHeight && info.output_scanline < y1) {
        const JDIMENSION y = info.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        if (jpeg_read_scanlines(&info, rows, 1) != 1) {
            break;
        }
        while (out < outHeight && Nearest(y0, y1, outHeight, out) == y) {
            for (int x = 0; x < outWidth; ++x) {
                const unsigned char* p = &row[static_cast<std::size_t>(columns[static_cast<std::size_t>(x)]) * 3];
                image.At(x, out) =
                    static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
            }
            ++out;
        }
    }
    // The rows below the region are never decoded: destroying ends the
    // decoder wherever it stands.
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

std::optional<RgbImage> JpegDecoder::Decode(std::span<const std::uint8_t> file, const DecodePlan& plan) {
    if (file.size() < 3 || file[0] != 0xFF || file[1] != 0xD8) {
        return std::nullopt;
    }
    // The buffers belong to this frame, which a jump out of libjpeg never leaves.
    RgbImage image;
    std::vector<unsigned char> row;
    std::vector<JDIMENSION> columns;
    if (!DecodeInto(file, plan, image, row, columns)) {
        return std::nullopt;
    }
    return image;
}

} // namespace zarvo

/*
 * Decodes a JPEG held in memory into an RgbImage through libjpeg, asking for RGB output. libjpeg
 * reports fatal errors by calling error_exit, so DecodeInto installs a handler that longjmps back
 * to its setjmp point, where the decompressor is destroyed and false is returned. Decode owns the
 * image and row buffers, so the jump passes over no object with a destructor.
 */
#include "platform/posix/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace zarvo {

namespace {

// base must stay the first member so that the jpeg_error_mgr pointer libjpeg hands back can be
// cast to ErrorManager.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf escape;
};

// libjpeg's default handler ends the process; we return to Decode instead.
[[noreturn]] void OnFatalError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(errors->escape, 1);
}

// Drops libjpeg's warnings and messages instead of printing them.
void OnMessage(j_common_ptr) {}

// Only plain data lives in this frame, so leaving it by longjmp skips no destructor.
bool DecodeInto(const std::vector<std::uint8_t>& file, RgbImage& image, std::vector<unsigned char>& row) {
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnFatalError;
    errors.base.output_message = OnMessage;
    // setjmp returns nonzero only when OnFatalError jumps back here.
    if (setjmp(errors.escape)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Set after the header is read and before decompression starts; grey pictures are then widened
    // to three components.
    info.out_color_space = JCS_RGB;
    const std::int64_t pixels = static_cast<std::int64_t>(info.image_width) * info.image_height;
    // Checked before jpeg_start_decompress, so an oversized picture is refused before libjpeg
    // allocates for it.
    if (info.image_width == 0 || info.image_height == 0 || pixels > kMaxImagePixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    // A picture libjpeg does not turn into three components is refused, since the loop reads three
    // bytes per pixel.
    if (info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    image.width = static_cast<int>(info.output_width);
    image.height = static_cast<int>(info.output_height);
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    row.resize(static_cast<size_t>(image.width) * 3);
    // output_scanline is read before each call, so it is the index of the row about to be decoded;
    // rows arrive from the top.
    while (info.output_scanline < info.output_height) {
        const int y = static_cast<int>(info.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        // If a read yields no row, the loop ends and the remaining rows keep the zero (black)
        // value given by resize.
        if (jpeg_read_scanlines(&info, rows, 1) != 1) {
            break;
        }
        for (int x = 0; x < image.width; ++x) {
            const unsigned char* p = &row[static_cast<size_t>(x) * 3];
            image.At(x, y) = static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

std::optional<RgbImage> JpegDecoder::Decode(const std::vector<std::uint8_t>& file) {
    if (file.size() < 3 || file[0] != 0xFF || file[1] != 0xD8) {
        return std::nullopt;
    }
    // The buffers belong to this frame, which a jump out of libjpeg never leaves.
    RgbImage image;
    std::vector<unsigned char> row;
    if (!DecodeInto(file, image, row)) {
        return std::nullopt;
    }
    return image;
}

} // namespace zarvo

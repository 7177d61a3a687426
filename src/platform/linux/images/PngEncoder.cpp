/*
 * Encodes an RgbImage as an in-memory 8-bit RGB PNG through libpng. Encode creates the write
 * structs and the row buffer. Write runs under setjmp and appends libpng's output to a string
 * through Append. Encode then destroys the structs whether or not the write succeeded.
 */
#include "platform/linux/images/PngEncoder.h"

#include <csetjmp>
#include <png.h>
#include <vector>

namespace zarvo {

namespace {

void Append(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// The output goes to a string, so there is nothing to flush.
void Flush(png_structp) {}

// Fills png's file from image; false when libpng gave up. Nothing here owns
// memory that a jump out of it would leak: the caller holds the row buffer.
bool Write(png_structp png, png_infop info, const RgbImage& image, std::vector<png_byte>& row, std::string& file) {
    // A libpng error jumps back here with a nonzero value.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_write_fn(png, &file, Append, Flush);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t pixel = image.At(x, y);
            // Each pixel 0x00RRGGBB becomes three bytes; for example, 0x00336699 is written as
            // 0x33, 0x66, 0x99.
            row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(pixel >> 16);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(pixel >> 8);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(pixel);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    return true;
}

} // namespace

std::optional<std::string> PngEncoder::Encode(const RgbImage& image) {
    // An empty or negative size is refused before libpng is involved.
    if (image.width <= 0 || image.height <= 0) {
        return std::nullopt;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return std::nullopt;
    }
    png_infop info = png_create_info_struct(png);
    // The buffer belongs to this frame, so a jump out of Write still leaves it to be freed
    // normally.
    std::vector<png_byte> row(static_cast<std::size_t>(image.width) * 3);
    std::string file;
    const bool written = info != nullptr && Write(png, info, image, row, file);
    png_destroy_write_struct(&png, &info);
    if (!written) {
        return std::nullopt;
    }
    return file;
}

} // namespace zarvo

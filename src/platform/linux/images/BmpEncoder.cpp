/*
 * Writes an RgbImage as an uncompressed 24-bit Windows bitmap: a 14-byte file header and a 40-byte
 * info header, then the rows bottom-up, each padded to four bytes.
 */
#include "platform/linux/images/BmpEncoder.h"

namespace zarvo {

namespace {

void PutLe(std::string& out, std::uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) {
        out += static_cast<char>((value >> (8 * k)) & 0xFF);
    }
}

} // namespace

std::string BmpEncoder::Encode(const RgbImage& image) {
    // Each row is padded to a multiple of four bytes: a width of 5 takes 15 bytes, rounded up to
    // 16.
    const std::uint32_t stride = (static_cast<std::uint32_t>(image.width) * 3 + 3) / 4 * 4;
    const std::uint32_t dataSize = stride * static_cast<std::uint32_t>(image.height);
    std::string out = "BM";
    out.reserve(54 + dataSize);
    PutLe(out, 54 + dataSize, 4);
    PutLe(out, 0, 4);
    PutLe(out, 54, 4);
    PutLe(out, 40, 4);
    PutLe(out, static_cast<std::uint32_t>(image.width), 4);
    PutLe(out, static_cast<std::uint32_t>(image.height), 4);
    PutLe(out, 1, 2);
    PutLe(out, 24, 2);
    PutLe(out, 0, 4);
    PutLe(out, dataSize, 4);
    PutLe(out, 2835, 4);
    PutLe(out, 2835, 4);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            // The low byte goes first, so a 0xRRGGBB pixel is stored as blue, green, red.
            PutLe(out, image.At(x, y), 3);
        }
        out.append(stride - static_cast<std::uint32_t>(image.width) * 3, '\0');
    }
    return out;
}

} // namespace zarvo

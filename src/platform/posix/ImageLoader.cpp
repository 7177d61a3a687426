/*
 * Reads a whole image file into memory and hands it to the BMP or JPEG decoder, chosen by its
 * first two bytes ("BM" or 0xFF 0xD8). A file that cannot be sized or opened, is over 1 GiB, or
 * starts otherwise gives nothing.
 */
#include "platform/posix/ImageLoader.h"

#include "platform/posix/BmpDecoder.h"
#include "platform/posix/JpegDecoder.h"

#include <fstream>
#include <iterator>

namespace zarvo {

std::optional<RgbImage> ImageLoader::Load(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    // Well beyond any real wallpaper; a larger file is not read into memory.
    if (error || size > (std::uintmax_t{1} << 30)) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // The extra parentheses keep this line a vector definition rather than a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        return BmpDecoder::Decode(bytes);
    }
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        return JpegDecoder::Decode(bytes);
    }
    return std::nullopt;
}

} // namespace zarvo

#pragma once

#include "platform/linux/images/RgbImage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace zarvo {

// Windows bitmaps: core and info headers (v3 to v5), 1, 4, 8, 16, 24 and 32
// bits per pixel, uncompressed or with bit fields, bottom-up or top-down.
// The pixel data must be in the file whole; only the pixels nearest to the
// region's output pixels are read, so a huge picture costs no more than a
// small one.
class BmpDecoder {
public:
    // Fills into with the file's bytes from offset on; false when they are not there.
    using Reader = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> into)>;

    static std::optional<RgbImage> Decode(std::span<const std::uint8_t> file, const DecodePlan& plan);
    static std::optional<RgbImage> Decode(const Reader& read, std::uint64_t fileSize, const DecodePlan& plan);
};

} // namespace zarvo

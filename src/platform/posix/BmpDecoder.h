#pragma once

#include "platform/posix/RgbImage.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zarvo {

// Windows bitmaps: core and info headers (v3 to v5), 1, 4, 8, 16, 24 and 32
// bits per pixel, uncompressed or with bit fields, bottom-up or top-down.
class BmpDecoder {
public:
    static std::optional<RgbImage> Decode(const std::vector<std::uint8_t>& file);
};

} // namespace zarvo

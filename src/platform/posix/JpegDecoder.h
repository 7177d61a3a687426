#pragma once

#include "platform/posix/RgbImage.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zarvo {

// JPEG pictures through libjpeg (baseline and progressive, grey or colour).
class JpegDecoder {
public:
    static std::optional<RgbImage> Decode(const std::vector<std::uint8_t>& file);
};

} // namespace zarvo

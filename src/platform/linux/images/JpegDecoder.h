#pragma once

#include "platform/linux/images/RgbImage.h"

#include <cstdint>
#include <optional>
#include <span>

namespace zarvo {

// JPEG pictures through libjpeg (baseline and progressive, grey or colour),
// decoded at the smallest of libjpeg's scales that still gives the region the
// pixels it is asked for, and only as far into the picture as the region goes.
// libjpeg's work still grows with the picture's width and with the rows above
// the region, so the plan's cap on pixels holds.
class JpegDecoder {
public:
    static std::optional<RgbImage> Decode(std::span<const std::uint8_t> file, const DecodePlan& plan);
};

} // namespace zarvo

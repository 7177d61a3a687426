#pragma once

#include "platform/linux/images/RgbImage.h"

#include <cstdint>
#include <optional>
#include <span>

namespace zarvo {

// PNG pictures through libpng, every colour type and depth, interlaced or
// not. Rows are read one at a time and only the pixels the region's output
// takes are kept; the rows below the region are never decoded. An interlaced
// picture is read pass by pass the same way, so it needs no more memory, but
// all of it is decoded: the plan's cap on pixels holds for every picture.
// Text, colour profiles and every other ancillary chunk but transparency are
// skipped unread.
class PngDecoder {
public:
    static std::optional<RgbImage> Decode(std::span<const std::uint8_t> file, const DecodePlan& plan);
};

} // namespace zarvo

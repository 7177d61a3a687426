#pragma once

#include "platform/linux/images/RgbImage.h"

#include <cstdint>
#include <optional>
#include <span>

namespace zarvo {

// WebP pictures through libwebp, lossy or lossless, with or without alpha
// (composed over black, like the parts of the screen no picture covers).
// libwebp crops to the region and scales to its output size as it decodes,
// straight into the pixels handed back.
//
// Of an animation, the first frame is shown when it covers the whole canvas,
// as encoders make it; one that covers part of it is refused rather than
// shown on a made-up background.
//
// A lossless picture (and a lossy one's alpha) is decoded whole in memory,
// so it must fit the plan's working bytes; a lossy picture decodes as far
// down as the region goes, in a few rows of blocks. Neither coding has a
// floor of bits a pixel (a plain picture is honestly tiny), so the cap on
// pixels is what keeps a few bytes claiming a huge picture in check.
class WebpDecoder {
public:
    static std::optional<RgbImage> Decode(std::span<const std::uint8_t> file, const DecodePlan& plan);
};

} // namespace zarvo

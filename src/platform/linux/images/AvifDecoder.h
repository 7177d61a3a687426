#pragma once

#include "platform/linux/images/RgbImage.h"

#include <cstdint>
#include <optional>
#include <span>

namespace zarvo {

// AVIF pictures through libavif and the AV1 decoder it was built with, at any
// depth and chroma layout, with or without alpha (composed over black, like
// the parts of the screen no picture covers). Of a sequence, the first picture
// is shown.
//
// AV1 cannot be decoded at a smaller size or in part, so the whole picture is
// decoded first, and then only the rows and columns the region's output takes
// are turned into RGB, a strip of rows at a time. The whole picture's planes
// are what this costs, and they grow with the picture, not with the screen:
// they are bounded by the cap on pixels (never more than
// ImageLoader::kMaxWholePixels), not by the plan's working bytes; the strips
// beside them are small.
//
// The file's own turning and mirroring (its irot and imir boxes) are not
// applied: OrientationOf gives them as an EXIF orientation, to be applied as
// a photo's is.
class AvifDecoder {
public:
    static std::optional<RgbImage> Decode(std::span<const std::uint8_t> file, const DecodePlan& plan);

    // How the stored picture is turned to be seen upright, as an EXIF
    // orientation (1 to 8); 1 when the file says nothing or cannot be read.
    static int OrientationOf(std::span<const std::uint8_t> file);
};

} // namespace zarvo

#pragma once

#include "platform/linux/images/RgbImage.h"

#include <filesystem>
#include <optional>

namespace zarvo {

// A picture file laid out on a screen of the given size at one of the five
// positions, decoded within the memory the screen warrants.
class ScreenCanvas {
public:
    // Nothing when the picture cannot be decoded, or only at a cost out of
    // proportion to the screen.
    static std::optional<RgbImage> Make(const std::filesystem::path& image, int position, int width, int height);
};

} // namespace zarvo

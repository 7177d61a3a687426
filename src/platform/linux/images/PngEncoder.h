#pragma once

#include "platform/linux/images/RgbImage.h"

#include <optional>
#include <string>

namespace zarvo {

// An 8-bit RGB PNG of the picture, compressed lightly: it is written on every
// change that needs it, and read back at once by the desktop.
class PngEncoder {
public:
    static std::optional<std::string> Encode(const RgbImage& image);
};

} // namespace zarvo

#pragma once

#include "platform/linux/images/RgbImage.h"

#include <string>

namespace zarvo {

// A 24-bit bottom-up Windows bitmap, which ImageLoader reads back pixel for pixel.
class BmpEncoder {
public:
    static std::string Encode(const RgbImage& image);
};

} // namespace zarvo

#pragma once

#include "platform/linux/images/RgbImage.h"

#include <filesystem>
#include <optional>

namespace zarvo {

// Reads a BMP, JPEG, PNG or WebP file, recognised by its contents, not its
// name. A JPEG, PNG or WebP file is read whole in one read; of a BMP only the
// header and the rows the region needs are read.
class ImageLoader {
public:
    static std::optional<RgbImage> Load(const std::filesystem::path& file, const DecodePlan& plan);
};

} // namespace zarvo

#pragma once

#include "platform/posix/RgbImage.h"

#include <filesystem>
#include <optional>

namespace zarvo {

// Reads a BMP or JPEG file, recognised by its contents, not its name.
class ImageLoader {
public:
    static std::optional<RgbImage> Load(const std::filesystem::path& file);
};

} // namespace zarvo

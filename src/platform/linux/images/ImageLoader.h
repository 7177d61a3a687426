#pragma once

#include "platform/linux/images/RgbImage.h"

#include <filesystem>
#include <optional>

namespace zarvo {

// Reads a BMP or JPEG file, recognised by its contents, not its name. A JPEG
// is read whole in one read; of a BMP only the header and the rows the
// region needs are read. A photo comes the right way up, as its EXIF
// orientation says, and the plan sees it so.
class ImageLoader {
public:
    static std::optional<RgbImage> Load(const std::filesystem::path& file, const DecodePlan& plan);
};

} // namespace zarvo

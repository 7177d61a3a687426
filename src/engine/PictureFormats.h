#pragma once

#include "common/Text.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace zarvo {

// The formats beyond BMP and JPEG that this machine can decode. PNG is read
// everywhere; WebP and AVIF depend on the libraries or codecs installed.
struct PictureFormats {
    bool webp = false;
    bool avif = false;
};

// The file extensions a scan collects, lower case with their dot: .bmp, .jpg
// and .jpeg, and with more formats asked for, those of them this machine
// decodes.
class PictureExtensions {
public:
    PictureExtensions() = default;
    PictureExtensions(bool moreFormats, const PictureFormats& decodable);

    std::span<const std::string_view> All() const { return {names_.data(), count_}; }
    // "Files: .bmp, .jpg, .jpeg" and so on, for the label above the folders.
    WString FilesLabel() const;

private:
    std::array<std::string_view, 6> names_{".bmp", ".jpg", ".jpeg"};
    std::size_t count_ = 3;
};

} // namespace zarvo

#pragma once

#include "platform/linux/images/RgbImage.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace zarvo {

// What a picture file holds, from its first bytes and its metadata.
struct PictureKind {
    enum Format { Unknown, Bmp, Jpeg, Png, Webp, Avif } format = Unknown;
    // As the camera wrote it: 1 upright, 2 to 8 mirrored or turned.
    int orientation = 1;
};

// Reads a BMP, JPEG, PNG, WebP or (where the build has libavif) AVIF file,
// recognised by its contents, not its name. A JPEG, PNG, WebP or AVIF file is
// read whole in one read; of a BMP only the header and the rows the region
// needs are read. A photo comes the right way up, as its EXIF orientation (an
// AVIF picture's irot and imir boxes) says, and the plan sees it so.
class ImageLoader {
public:
    // A decoder that needs the whole picture while it reads it takes at most
    // this many pixels; a larger picture fails.
    static constexpr std::int64_t kMaxWholePixels = 50'000'000;

    static PictureKind Describe(const std::filesystem::path& file);
    static std::optional<RgbImage> Load(const std::filesystem::path& file, const DecodePlan& plan);
};

} // namespace zarvo

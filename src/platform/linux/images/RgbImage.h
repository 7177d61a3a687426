#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zarvo {

// A decoded picture: rows from the top, each pixel 0x00RRGGBB.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    std::uint32_t& At(int x, int y) {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// The part of a picture that will be seen, in the picture's own pixels, and
// the size it will be seen at. A decoder makes outWidth x outHeight pixels of
// it and never more, so a picture costs what its place on the screen needs,
// however large the file says it is.
struct PictureRegion {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int outWidth = 0;  // 1 to width
    int outHeight = 0; // 1 to height

    // Within a picture of that size, and never more pixels out than in.
    bool FitsIn(std::int64_t pictureWidth, std::int64_t pictureHeight) const {
        return x >= 0 && y >= 0 && width > 0 && height > 0 && x + std::int64_t{width} <= pictureWidth &&
               y + std::int64_t{height} <= pictureHeight && outWidth > 0 && outWidth <= width && outHeight > 0 &&
               outHeight <= height;
    }
};

// What a decoder is asked for: once it knows the picture's size, choose says
// which region to make (nothing: refuse the picture); workingBytes bounds the
// memory the decoder may take beside the file and the pixels it hands back;
// a decoder whose work grows with the whole picture, not with the region,
// refuses a picture of more than maxPixels.
struct DecodePlan {
    std::function<std::optional<PictureRegion>(int pictureWidth, int pictureHeight)> choose;
    std::size_t workingBytes = 0;
    std::int64_t maxPixels = 0;
};

} // namespace zarvo

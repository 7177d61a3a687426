#pragma once

#include <cstddef>
#include <cstdint>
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

// Pictures larger than this are refused rather than decoded into gigabytes.
constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 28;

} // namespace zarvo

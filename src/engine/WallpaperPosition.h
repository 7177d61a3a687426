#pragma once

namespace zarvo {

// At once the position combo box's index, the Position setting and the
// desktop's wallpaper style. Stored values outside 0..4 travel unchanged.
using WallpaperPosition = int;

namespace position {
constexpr WallpaperPosition Center = 0;
constexpr WallpaperPosition Tile = 1;
constexpr WallpaperPosition Stretch = 2;
constexpr WallpaperPosition Fit = 3;
constexpr WallpaperPosition Fill = 4;
} // namespace position

} // namespace zarvo

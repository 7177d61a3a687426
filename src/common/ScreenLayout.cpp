/*
 * Puts the desktop's screens into picture order, finds the screen that holds or lies nearest a
 * point, matches a reported screen to its ordered counterpart, and computes the rectangle around
 * all screens. OrderScreens drops empty screens, sorts by left, then top, then size, and removes
 * duplicates in place. PictureScreenOf searches that ordered list for an exact place before
 * falling back to ScreenAt's point search.
 */
#include "common/ScreenLayout.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <tuple>

namespace zarvo {

std::vector<ScreenArea> OrderScreens(std::vector<ScreenArea> screens) {
    // A screen with no area is removed here, before the sort and the duplicate pass.
    std::erase_if(screens, [](const ScreenArea& screen) { return screen.width <= 0 || screen.height <= 0; });
    // Stable: of mirrored screens, the one reported first stays.
    std::stable_sort(screens.begin(), screens.end(), [](const ScreenArea& a, const ScreenArea& b) {
        return std::tie(a.left, a.top, a.width, a.height) < std::tie(b.left, b.top, b.width, b.height);
    });
    // std::unique only drops neighbours; the sort key is exactly the four fields SamePlace
    // compares, so mirrored screens always end up adjacent.
    screens.erase(std::unique(screens.begin(), screens.end(),
                              [](const ScreenArea& a, const ScreenArea& b) { return a.SamePlace(b); }),
                  screens.end());
    return screens;
}

int ScreenAt(const std::vector<ScreenArea>& screens, int x, int y) {
    int nearest = -1;
    std::int64_t nearestDistance = std::numeric_limits<std::int64_t>::max();
    for (int i = 0; i < static_cast<int>(screens.size()); ++i) {
        const ScreenArea& screen = screens[static_cast<std::size_t>(i)];
        if (screen.Contains(x, y)) {
            return i;
        }
        // The gap from x to the screen's nearest column, 0 when x lies within it; 64-bit so that
        // left + width and the squares cannot overflow. Example: left 0, width 100, x 150 gives
        // max(-150, 0, 51) = 51.
        const std::int64_t dx = std::max({std::int64_t{screen.left} - x, std::int64_t{0},
                                          std::int64_t{x} - (std::int64_t{screen.left} + screen.width - 1)});
        const std::int64_t dy = std::max({std::int64_t{screen.top} - y, std::int64_t{0},
                                          std::int64_t{y} - (std::int64_t{screen.top} + screen.height - 1)});
        const std::int64_t distance = dx * dx + dy * dy;
        // Strictly less, so on equal distances the earlier screen wins.
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = i;
        }
    }
    return nearest;
}

int PictureScreenOf(const std::vector<ScreenArea>& ordered, const ScreenArea& screen) {
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        if (ordered[i].SamePlace(screen)) {
            return static_cast<int>(i);
        }
    }
    return ScreenAt(ordered, screen.left, screen.top);
}

LayoutBounds BoundsOf(const std::vector<ScreenArea>& screens) {
    if (screens.empty()) {
        return {};
    }
    int left = std::numeric_limits<int>::max();
    int top = std::numeric_limits<int>::max();
    int right = std::numeric_limits<int>::min();
    int bottom = std::numeric_limits<int>::min();
    for (const ScreenArea& screen : screens) {
        left = std::min(left, screen.left);
        top = std::min(top, screen.top);
        // Right and bottom are exclusive edges. Example: (0,0,100,50) and (100,-20,80,40) give
        // left 0, top -20, right 180, bottom 50, so {0,-20,180,70}.
        right = std::max(right, screen.left + screen.width);
        bottom = std::max(bottom, screen.top + screen.height);
    }
    return {left, top, right - left, bottom - top};
}

} // namespace zarvo

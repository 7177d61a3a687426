#pragma once

#include <compare>
#include <string>
#include <vector>

namespace zarvo {

// A screen of the desktop: its place and size in the desktop's own
// coordinates (the top-left corner of the whole layout need not be 0,0), and
// the desktop's name for it where it has one (a connector, an output).
struct ScreenArea {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::string name;

    bool SamePlace(const ScreenArea& other) const {
        return left == other.left && top == other.top && width == other.width && height == other.height;
    }
    bool Contains(int x, int y) const { return x >= left && x < left + width && y >= top && y < top + height; }
    bool operator==(const ScreenArea&) const = default;
};

// The rectangle that holds every screen.
struct LayoutBounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The screens in the order they take pictures: left to right, then top to
// bottom (by their top-left corners). Mirrored screens (the same place and
// size) count as one, the first reported; a screen without an area is left
// out.
std::vector<ScreenArea> OrderScreens(std::vector<ScreenArea> screens);

// The screen of screens that holds the point; failing that, the one whose
// area is nearest to it; -1 when there are none.
int ScreenAt(const std::vector<ScreenArea>& screens, int x, int y);

// Which of the ordered screens (OrderScreens) shows the picture of a screen
// as the desktop reports it: the one in its place (itself, or the one it
// mirrors); failing that, the one that holds its top-left corner or is
// nearest to it; -1 when there are none.
int PictureScreenOf(const std::vector<ScreenArea>& ordered, const ScreenArea& screen);

LayoutBounds BoundsOf(const std::vector<ScreenArea>& screens);

} // namespace zarvo

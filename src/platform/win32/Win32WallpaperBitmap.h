#pragma once

#include "common/ScreenLayout.h"

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zarvo {

// The screen a composed wallpaper is made for.
struct WallpaperScreen {
    UINT width;
    UINT height;
    COLORREF background;
};

// Where the shell paints only BMP files and only centres or tiles them, any
// picture WIC can read becomes a 24-bit BMP that shows as the chosen position
// would, and the right way up as a photo's EXIF orientation says: at its own
// size for center and tile (the shell places it), composed on a canvas of the
// screen's size for stretch, fit and fill. For several screens, one canvas
// holds every screen's own picture. COM must be open on the calling thread.
class Win32WallpaperBitmap {
public:
    // The picture as placed on the canvas: its scaled size and the offset of
    // its top left corner, negative where it is cropped.
    struct Layout {
        UINT canvasWidth;
        UINT canvasHeight;
        UINT pictureWidth;
        UINT pictureHeight;
        INT left;
        INT top;
    };

    // How writing the canvas of several screens went.
    enum class Result { Written, Unreadable, NotWritten };

    static Layout Place(UINT width, UINT height, int position, const WallpaperScreen& screen);
    // True when WIC has a decoder for the file and finds its first frame;
    // its pixels are not decoded.
    static bool Opens(const std::wstring& image);
    // True when the shell shows this file at this position as it is, with no
    // conversion: a BMP, centred or tiled.
    static bool ShellShowsAsItIs(const std::wstring& image, int position);
    // True when the picture is a photo whose EXIF orientation turns or
    // mirrors it: the shell would show it as stored, so it is converted.
    static bool StoredOnItsSide(const std::wstring& image);
    // Writes the picture, the right way up, to target through a temporary file beside it, so a
    // reader never sees half a file. False when WIC cannot read the picture
    // or the file cannot be written; target is then left as it was.
    static bool Write(const std::wstring& image, int position, const WallpaperScreen& screen,
                      const std::wstring& target);
    // One 24-bit BMP of a whole layout of screens, written as Write does: on
    // screens[i] the picture images[i] (taken again from the first when there
    // are fewer), laid out at the position on that screen's area, centre and
    // tile at the picture's own size from the area's middle and corner; the
    // rest black. bounds is the canvas and holds every screen, in the
    // screens' coordinates. The file starts at the point corner of the
    // layout, and what lies left of and above it follows at its right and
    // bottom: a shell that tiles from the primary monitor's corner shows it in
    // place. One picture is decoded at a time, beside a canvas of 3 bytes a
    // pixel; target is left as it was unless Written.
    static Result WriteLayout(const std::vector<std::filesystem::path>& images, const std::vector<ScreenArea>& screens,
                              const LayoutBounds& bounds, POINT corner, int position, const std::wstring& target);
};

} // namespace zarvo

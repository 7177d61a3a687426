#pragma once

#include <windows.h>

#include <string>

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
// screen's size for stretch, fit and fill. COM must be open on the calling
// thread.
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

    static Layout Place(UINT width, UINT height, int position, const WallpaperScreen& screen);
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
};

} // namespace zarvo

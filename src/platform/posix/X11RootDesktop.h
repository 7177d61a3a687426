#pragma once

#include "platform/Desktop.h"
#include "platform/posix/WallpaperStateFile.h"

#include <string>

namespace zarvo {

// Any X11 screen: we draw the picture into a pixmap of our own, make it the
// root window's background and leave it behind when we exit, the way other
// programs find it through _XROOTPMAP_ID and ESETROOT_PMAP_ID.
class X11RootDesktop : public Desktop {
public:
    // displayName empty: $DISPLAY.
    X11RootDesktop(std::string displayName, WallpaperStateFile state);

    bool SetWallpaper(const std::filesystem::path& image, int position) override;
    bool GetWallpaper(WString* path, std::uint32_t* style) override;

private:
    std::string displayName_;
    WallpaperStateFile state_;
};

} // namespace zarvo

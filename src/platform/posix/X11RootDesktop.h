#pragma once

#include "platform/posix/RgbImage.h"
#include "platform/posix/SnapshotBackEnd.h"
#include "platform/posix/WallpaperStateFile.h"

#include <string>

namespace zarvo {

// Any X11 screen: we draw the picture into a pixmap of our own, make it the
// root window's background and leave it behind when we exit, the way other
// programs find it through _XROOTPMAP_ID and ESETROOT_PMAP_ID.
class X11RootDesktop : public SnapshotBackEnd {
public:
    // displayName empty: $DISPLAY.
    X11RootDesktop(std::string displayName, WallpaperStateFile state);

    SetOutcome Apply(const std::filesystem::path& image, int position) override;
    bool GetWallpaper(WString* path, std::uint32_t* style) override;

    std::string Name() const override { return "x11-root"; }
    // The root picture's pixels, saved as a bitmap file; or that there is none.
    std::optional<std::string> Capture(const std::filesystem::path& folder) override;
    // The root pixmap's id and a checksum of its pixels.
    std::optional<std::string> Mark() override;
    bool Put(std::string_view state) override;

    static constexpr const char* kRootFileName = "root.bmp";

private:
    // Shows a screen-sized canvas as the root picture; nothing shows none.
    bool Show(const RgbImage* canvas);

    std::string displayName_;
    WallpaperStateFile state_;
};

} // namespace zarvo

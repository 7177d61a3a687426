#pragma once

#include "platform/Desktop.h"

#include <string>
#include <vector>

namespace zarvo {

// XFCE: xfdesktop keeps one last-image and image-style per monitor and
// workspace in the xfce4-desktop channel of xfconf; we set them all.
class XfceDesktop : public Desktop {
public:
    bool SetWallpaper(const std::filesystem::path& image, int position) override;
    bool GetWallpaper(WString* path, std::uint32_t* style) override;

    static int ImageStyleOf(int position);
    static int PositionOf(int imageStyle);

private:
    static std::vector<std::string> LastImageProperties();
};

} // namespace zarvo

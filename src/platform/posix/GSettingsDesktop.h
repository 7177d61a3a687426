#pragma once

#include "platform/Desktop.h"

#include <string>

namespace zarvo {

// Desktops that keep their wallpaper in GSettings, set and read through the
// gsettings program: GNOME (and Unity, Budgie), Cinnamon and MATE.
class GSettingsDesktop : public Desktop {
public:
    enum class Flavor { Gnome, Cinnamon, Mate };

    explicit GSettingsDesktop(Flavor flavor);

    bool SetWallpaper(const std::filesystem::path& image, int position) override;
    bool GetWallpaper(WString* path, std::uint32_t* style) override;

    // picture-options for a position, and back (unknown names are center).
    static std::string OptionName(int position);
    static int PositionOf(std::string_view optionName);

private:
    Flavor flavor_;
    std::string schema_;
};

} // namespace zarvo

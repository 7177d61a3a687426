#pragma once

#include "platform/linux/desktops/SnapshotBackEnd.h"

#include <string>
#include <vector>

namespace zarvo {

// KDE Plasma: a script run by plasmashell (evaluateScript over D-Bus) sets the
// image and fill mode of every desktop, with a picture for each screen the
// image of the desktops on that screen. Each desktop's own wallpaper plugin
// (a slideshow, a plain colour) and its configuration are recorded before.
class PlasmaDesktop : public SnapshotBackEnd {
public:
    SetOutcome Apply(const std::filesystem::path& image, int position) override;
    // The shell's screens at their places, each named with its number.
    std::vector<ScreenArea> Screens() override;
    SetOutcome ApplyEach(const std::vector<std::filesystem::path>& images, int position) override;
    // The image of the desktop on the first screen.
    bool GetWallpaper(WString* path, std::uint32_t* style) override;

    std::string Name() const override { return "plasma"; }
    // Each desktop's plugin and the configuration of that plugin and of the
    // image plugin we write, as JSON made by the shell's own script engine.
    std::optional<std::string> Capture(const std::filesystem::path& folder) override;
    bool Put(std::string_view state, const std::filesystem::path& folder) override;

    // Hands this back end to the desktop chooser, for Plasma sessions.
    static void Provide();

    // The image plugin's FillMode for a position, and back.
    static int FillModeOf(int position);
    static int PositionOf(int fillMode);

private:
    // The screens as the shell numbers them.
    std::vector<ScreenArea> ShellScreens();
};

} // namespace zarvo

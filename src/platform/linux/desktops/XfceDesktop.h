#pragma once

#include "platform/linux/desktops/SnapshotBackEnd.h"

#include <functional>
#include <string>
#include <vector>

namespace zarvo {

// XFCE: xfdesktop keeps one last-image and image-style per monitor and
// workspace in the xfce4-desktop channel of xfconf. We write them for every
// monitor xfdesktop may look under (each connected output's connector name,
// and "screen", which it uses without RandR names) and every workspace, on a
// fresh profile too, and for any such property already there. With a picture
// for each screen, each monitor's properties take its own.
class XfceDesktop : public SnapshotBackEnd {
public:
    // displayName empty: $DISPLAY, asked for the outputs and the workspace count.
    explicit XfceDesktop(std::string displayName);

    SetOutcome Apply(const std::filesystem::path& image, int position) override;
    // screens: the monitors at their places, each named with the connector
    // xfdesktop names its properties after; RandR's monitors of the display
    // unless another source is given.
    void SetScreenSource(std::function<std::vector<ScreenArea>()> screens) { screens_ = std::move(screens); }
    // The monitors, when each has a name; a monitor without one has no
    // properties of its own, and all of them then show one picture.
    std::vector<ScreenArea> Screens() override;
    SetOutcome ApplyEach(const std::vector<std::filesystem::path>& images, int position) override;
    // The first screen's picture on the first workspace, or failing that
    // the first monitor's that has one.
    bool GetWallpaper(WString* path, std::uint32_t* style) override;

    std::string Name() const override { return "xfce"; }
    // Every property Apply writes, with its value or its absence.
    std::optional<std::string> Capture(const std::filesystem::path& folder) override;
    bool Put(std::string_view state, const std::filesystem::path& folder) override;

    static int ImageStyleOf(int position);
    static int PositionOf(int imageStyle);

private:
    // The monitors as the source reports them, each with its name; none
    // when one has no name that can be a property's.
    std::vector<ScreenArea> NamedMonitors() const;
    // The ".../workspaceN" folders Apply writes under, in a stable order:
    // those of the display's outputs and of these monitors, and those
    // already there.
    std::vector<std::string> Targets(const std::vector<ScreenArea>& monitors) const;
    // Each target gets the picture of its monitor's screen (images[i] for
    // screen i, again from the first when there are more screens); one not
    // among the monitors, the first picture.
    SetOutcome Write(const std::vector<ScreenArea>& monitors, const std::vector<std::filesystem::path>& images,
                     int position);

    std::string displayName_;
    std::function<std::vector<ScreenArea>()> screens_;
};

} // namespace zarvo

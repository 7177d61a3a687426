#pragma once

#include "platform/linux/desktops/SnapshotBackEnd.h"

#include <string>
#include <vector>

namespace zarvo {

// XFCE: xfdesktop keeps one last-image and image-style per monitor and
// workspace in the xfce4-desktop channel of xfconf. We write them for every
// monitor xfdesktop may look under (each connected output's connector name,
// and "screen", which it uses without RandR names) and every workspace, on a
// fresh profile too, and for any such property already there.
class XfceDesktop : public SnapshotBackEnd {
public:
    // displayName empty: $DISPLAY, asked for the outputs and the workspace count.
    explicit XfceDesktop(std::string displayName);

    SetOutcome Apply(const std::filesystem::path& image, int position) override;
    bool GetWallpaper(WString* path, std::uint32_t* style) override;

    std::string Name() const override { return "xfce"; }
    // Every property Apply writes, with its value or its absence.
    std::optional<std::string> Capture(const std::filesystem::path& folder) override;
    bool Put(std::string_view state, const std::filesystem::path& folder) override;

    static int ImageStyleOf(int position);
    static int PositionOf(int imageStyle);

private:
    // The ".../workspaceN" folders Apply writes under, in a stable order.
    std::vector<std::string> Targets() const;

    std::string displayName_;
};

} // namespace zarvo

#pragma once

#include "platform/linux/desktops/SnapshotBackEnd.h"
#include "platform/linux/desktops/X11RootDesktop.h"

#include <optional>
#include <string>
#include <vector>

namespace zarvo {

// LXQt and LXDE: while their desktop program (pcmanfm-qt, pcmanfm) draws the
// desktop over the root window, the picture is handed to it with
// --set-wallpaper, one for all its screens; without it the root window shows
// the picture itself, or each monitor's own.
class PcmanfmDesktop : public SnapshotBackEnd {
public:
    enum class Flavor { Qt, Gtk };

    PcmanfmDesktop(Flavor flavor, X11RootDesktop root);

    SetOutcome Apply(const std::filesystem::path& image, int position) override;
    // None while the desktop program runs: its command line takes one
    // picture for every screen.
    std::vector<ScreenArea> Screens() override;
    SetOutcome ApplyEach(const std::vector<std::filesystem::path>& images, int position) override;
    bool GetWallpaper(WString* path, std::uint32_t* style) override;

    std::string Name() const override { return flavor_ == Flavor::Qt ? "pcmanfm-qt" : "pcmanfm"; }
    // The desktop program's picture and mode from its settings, or the root picture.
    std::optional<std::string> Capture(const std::filesystem::path& folder) override;
    std::optional<std::string> Mark() override;
    bool Put(std::string_view state, const std::filesystem::path& folder) override;

    // The mode argument for a position.
    std::string ModeOf(int position) const;

private:
    // The profile of our user's running desktop program; nothing when it does not run.
    std::optional<std::string> RunningProfile() const;
    std::filesystem::path SettingsFile(const std::string& profile) const;
    // The picture and mode in the profile's settings file ("" when not set).
    std::pair<std::string, std::string> Settings(const std::string& profile) const;
    // Whether the settings file holds the picture as it is, unescaped.
    bool HoldsAsWritten(const std::string& profile, const std::string& picture) const;
    bool Hand(const std::string& profile, const std::string& picture, const std::string& mode);

    Flavor flavor_;
    std::string program_;
    X11RootDesktop root_;
};

} // namespace zarvo

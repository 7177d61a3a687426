#pragma once

#include "platform/linux/desktops/SnapshotBackEnd.h"
#include "platform/linux/desktops/WallpaperStateFile.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zarvo {

// sway: "output * bg FILE MODE" through swaymsg, and "output NAME bg ..." for
// each output's own picture. sway cannot be asked for the background it
// shows, so we remember the one we set (the first screen's) in our state
// file; the user's own backgrounds come from the configuration sway runs with.
class SwayDesktop : public SnapshotBackEnd {
public:
    // linkDirectory holds a link for pictures whose own path cannot be
    // written in a sway command at all.
    SwayDesktop(WallpaperStateFile state, std::filesystem::path linkDirectory);

    SetOutcome Apply(const std::filesystem::path& image, int position) override;
    // The active outputs at their places in the layout.
    std::vector<ScreenArea> Screens() override;
    SetOutcome ApplyEach(const std::vector<std::filesystem::path>& images, int position) override;
    bool GetWallpaper(WString* path, std::uint32_t* style) override;

    std::string Name() const override { return "sway"; }
    // Every output's background from the loaded configuration, as written there.
    std::optional<std::string> Capture(const std::filesystem::path& folder) override;
    // This sway and the picture we set last in it.
    std::optional<std::string> Mark() override;
    bool Put(std::string_view state, const std::filesystem::path& folder) override;

    static std::string ModeOf(int position);
    // The path as one argument of a sway command that sway's parser and its
    // word expansion both give back unchanged; nothing for a path that
    // cannot be written so (quotes, backslash, "$", control characters).
    static std::optional<std::string> CommandArgument(std::string_view path);
    // The "output NAME bg ..." settings of a configuration, each as the
    // output's name and the text after "bg", in their order.
    static std::vector<std::pair<std::string, std::string>> Backgrounds(std::string_view config);
    // The active outputs of get_outputs' JSON answer, as it lists them: each
    // one's name and its logical place ("rect").
    static std::vector<ScreenArea> Outputs(std::string_view json);

private:
    // The picture as an argument of a sway command: its own path, or a link
    // to it (one for each slot, a screen's picture) that can be written.
    std::optional<std::string> Argument(const std::filesystem::path& absolute, std::size_t slot);

    WallpaperStateFile state_;
    std::filesystem::path linkDirectory_;
};

} // namespace zarvo

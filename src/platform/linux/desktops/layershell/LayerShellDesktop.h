#pragma once

#include "platform/linux/desktops/SnapshotBackEnd.h"
#include "platform/linux/desktops/layershell/LayerBackground.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace zarvo {

// A Wayland compositor with no settings of its own for the background (the
// wlroots family: Hyprland, river, labwc, wayfire, niri...): the program draws
// it, on the bottom layer, above whatever the user's own background client
// draws on the background layer. The user's background is never touched, so
// putting it back is taking our surfaces away.
class LayerShellDesktop : public SnapshotBackEnd {
public:
    // display empty: $WAYLAND_DISPLAY. keeper: the program that keeps the
    // picture after we end (see LayerKeeper); empty: it goes with us.
    LayerShellDesktop(std::string display, std::filesystem::path stateFolder, std::filesystem::path keeper);
    // A picture still on show is handed to a keeper.
    ~LayerShellDesktop() override;

    SetOutcome Apply(const std::filesystem::path& image, int position) override;
    bool GetWallpaper(WString* path, std::uint32_t* style) override;

    std::string Name() const override { return "layer-shell"; }
    bool DecodesPictures() const override { return true; }
    std::optional<std::string> Capture(const std::filesystem::path& folder) override;
    std::optional<std::string> Mark() override;
    bool Put(std::string_view state, const std::filesystem::path& folder) override;

private:
    struct Shown {
        std::filesystem::path image;
        int position = 0;
    };
    SetOutcome Show(const Shown& shown);
    // A keeper left by the last run: its picture becomes ours, then it ends.
    void TakeOver();

    LayerBackground background_;
    std::filesystem::path stateFolder_;
    std::filesystem::path keeper_;
    std::mutex mutex_;
    std::optional<Shown> shown_;
};

} // namespace zarvo

#pragma once

#include "platform/linux/desktops/SnapshotBackEnd.h"

#include <functional>
#include <string>
#include <vector>

namespace zarvo {

// Desktops that keep their wallpaper in GSettings, set and read in process
// through GIO: GNOME (and Unity, Budgie), Cinnamon and MATE.
class GSettingsDesktop : public SnapshotBackEnd {
public:
    enum class Flavor { Gnome, Cinnamon, Mate };

    explicit GSettingsDesktop(Flavor flavor);

    SetOutcome Apply(const std::filesystem::path& image, int position) override;
    // screens: the monitors as the session lays them out; none known, one
    // picture over all.
    void SetScreenSource(std::function<std::vector<ScreenArea>()> screens) { screens_ = std::move(screens); }
    std::vector<ScreenArea> Screens() override { return screens_ ? screens_() : std::vector<ScreenArea>{}; }
    bool SpansPictures() const override { return true; }
    // The layout's picture with the "spanned" option, light and dark alike.
    SetOutcome ApplySpanned(const std::filesystem::path& layoutPicture) override;
    bool GetWallpaper(WString* path, std::uint32_t* style) override;
    std::string Name() const override { return schema_; }
    // Each key Apply writes, with its value in GVariant's text (as gsettings prints it).
    std::optional<std::string> Capture(const std::filesystem::path& folder) override;
    bool Put(std::string_view state, const std::filesystem::path& folder) override;

    // picture-options for a position, and back (unknown names are center).
    static std::string OptionName(int position);
    static int PositionOf(std::string_view optionName);

private:
    // The keys Apply writes, in the order it writes them.
    std::vector<std::string> Keys() const;
    SetOutcome Write(const std::filesystem::path& image, const std::string& optionName);

    Flavor flavor_;
    std::string schema_;
    std::function<std::vector<ScreenArea>()> screens_;
};

} // namespace zarvo

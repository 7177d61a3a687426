/*
 * Picks the Desktop implementation for the running session. DesktopChooser looks at environment
 * variables through getenv and names a kind. That kind maps to a GSettings flavor, a Plasma, Xfce,
 * Sway or X11 root desktop, or NoDesktop.
 */
#include "platform/Desktop.h"
#include "platform/posix/DesktopChooser.h"
#include "platform/posix/GSettingsDesktop.h"
#include "platform/posix/PlasmaDesktop.h"
#include "platform/posix/SwayDesktop.h"
#include "platform/posix/X11RootDesktop.h"
#include "platform/posix/XfceDesktop.h"

#include <cstdlib>

namespace zarvo {

namespace {

// No desktop we can reach: every change is refused.
class NoDesktop : public Desktop {
public:
    bool SetWallpaper(const std::filesystem::path&, int) override { return false; }
    bool GetWallpaper(WString*, std::uint32_t*) override { return false; }
};

} // namespace

std::unique_ptr<Desktop> CreateDesktop() {
    const auto directory = WallpaperStateFile::DefaultDirectory();
    // The state file lives in the default directory; when there is none, the path is empty. Only
    // the Sway and X11 root desktops are given it, and each case returns, so it is moved at most
    // once.
    WallpaperStateFile state(directory.empty() ? std::filesystem::path() : directory / "wallpaper-state");
    switch (DesktopChooser::Choose([](const char* name) { return std::getenv(name); })) {
    case DesktopKind::Gnome:
        return std::make_unique<GSettingsDesktop>(GSettingsDesktop::Flavor::Gnome);
    case DesktopKind::Cinnamon:
        return std::make_unique<GSettingsDesktop>(GSettingsDesktop::Flavor::Cinnamon);
    case DesktopKind::Mate:
        return std::make_unique<GSettingsDesktop>(GSettingsDesktop::Flavor::Mate);
    case DesktopKind::Plasma:
        return std::make_unique<PlasmaDesktop>();
    case DesktopKind::Xfce:
        return std::make_unique<XfceDesktop>();
    case DesktopKind::Sway:
        return std::make_unique<SwayDesktop>(std::move(state), directory);
    case DesktopKind::X11Root:
        return std::make_unique<X11RootDesktop>(std::string(), std::move(state));
    // Leaves the switch so that NoDesktop is returned.
    case DesktopKind::None:
        break;
    }
    return std::make_unique<NoDesktop>();
}

} // namespace zarvo

/*
 * Picks the wallpaper back end for the running Linux desktop and wraps it so that the desktop's
 * state can be recorded and put back. CreateDesktop takes the default state folder and lets
 * DesktopChooser pick a kind from environment variables. CreateBackEnd then builds the matching
 * back end, and SnapshotDesktop wraps it. When no back end comes out, NoDesktop is returned in its
 * place. Plasma's back end is not built in this file: it exists only if a maker was registered
 * through ProvideBackEnd before CreateDesktop runs, and a mutex guards both that registration and
 * the lookup.
 */
#include "platform/Desktop.h"
#include "platform/linux/desktops/BackEndProvider.h"
#include "platform/linux/desktops/GSettingsDesktop.h"
#include "platform/linux/desktops/PcmanfmDesktop.h"
#include "platform/linux/desktops/SnapshotDesktop.h"
#include "platform/linux/desktops/SwayDesktop.h"
#include "platform/linux/desktops/X11RootDesktop.h"
#include "platform/linux/desktops/X11Screens.h"
#include "platform/linux/desktops/XfceDesktop.h"
#include "platform/linux/desktops/layershell/LayerKeeper.h"
#include "platform/linux/desktops/layershell/LayerShellDesktop.h"
#include "platform/linux/session/StateFolder.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace zarvo {

namespace {

// No desktop we can reach: every change is refused, for that reason.
class NoDesktop : public Desktop {
public:
    bool SetWallpaper(const std::filesystem::path&, int) override { return false; }
    // NoDesktop rather than Refused, so a caller can tell an unreachable desktop from one that
    // refused the change.
    SetOutcome Apply(const std::filesystem::path&, int) override { return SetOutcome::NoDesktop; }
    bool GetWallpaper(WString*, std::uint32_t*) override { return false; }
};

// Registered makers keyed by desktop kind; the lock covers both the writes in ProvideBackEnd and
// the lookup in CreateBackEnd.
struct ProvidedBackEnds {
    std::mutex lock;
    std::map<DesktopKind, BackEndMaker> makers;
};

ProvidedBackEnds& Provided() {
    // A function-local static is built on first use, so a registration made while another file is
    // being initialised still finds it.
    static ProvidedBackEnds provided;
    return provided;
}

// The GNOME family spans one picture over the monitors the X server reports
// (XWayland reports a Wayland session's outputs at their logical places).
std::unique_ptr<SnapshotBackEnd> GSettingsBackEnd(GSettingsDesktop::Flavor flavor) {
    auto desktop = std::make_unique<GSettingsDesktop>(flavor);
    // DISPLAY is read each time the source runs, not here; when it is unset or empty, the source
    // returns no screens instead of querying X.
    desktop->SetScreenSource([] {
        const char* display = std::getenv("DISPLAY");
        return display != nullptr && display[0] != '\0' ? X11ScreensOf({}) : std::vector<ScreenArea>{};
    });
    return desktop;
}

std::unique_ptr<SnapshotBackEnd> CreateBackEnd(DesktopKind kind, const std::filesystem::path& stateFolder) {
    // An empty folder would otherwise turn into the relative path "wallpaper-state". The state
    // file is built for every kind but is moved only into the back ends that take one.
    WallpaperStateFile state(stateFolder.empty() ? std::filesystem::path() : stateFolder / "wallpaper-state");
    switch (kind) {
    case DesktopKind::Gnome:
        return GSettingsBackEnd(GSettingsDesktop::Flavor::Gnome);
    case DesktopKind::Cinnamon:
        return GSettingsBackEnd(GSettingsDesktop::Flavor::Cinnamon);
    case DesktopKind::Mate:
        return GSettingsBackEnd(GSettingsDesktop::Flavor::Mate);
    case DesktopKind::Plasma: {
        auto& provided = Provided();
        const std::lock_guard<std::mutex> hold(provided.lock);
        // find, not operator[], so a lookup never inserts an empty maker; a missing maker gives
        // nullptr, which leads to NoDesktop.
        const auto maker = provided.makers.find(kind);
        return maker != provided.makers.end() ? maker->second() : nullptr;
    }
    case DesktopKind::Xfce:
        return std::make_unique<XfceDesktop>(std::string());
    case DesktopKind::Lxqt:
        return std::make_unique<PcmanfmDesktop>(PcmanfmDesktop::Flavor::Qt,
                                                X11RootDesktop(std::string(), std::move(state)));
    case DesktopKind::Lxde:
        return std::make_unique<PcmanfmDesktop>(PcmanfmDesktop::Flavor::Gtk,
                                                X11RootDesktop(std::string(), std::move(state)));
    case DesktopKind::Sway:
        return std::make_unique<SwayDesktop>(std::move(state), stateFolder);
    case DesktopKind::X11Root:
        return std::make_unique<X11RootDesktop>(std::string(), std::move(state));
    case DesktopKind::LayerShell:
        return std::make_unique<LayerShellDesktop>(std::string(), stateFolder, LayerKeeper::Program());
    case DesktopKind::None:
        break;
    }
    // Reached for None and for any kind the switch does not list.
    return nullptr;
}

} // namespace

void ProvideBackEnd(DesktopKind kind, BackEndMaker make) {
    auto& provided = Provided();
    const std::lock_guard<std::mutex> hold(provided.lock);
    // A second registration for the same kind replaces the first.
    provided.makers[kind] = std::move(make);
}

std::unique_ptr<Desktop> CreateDesktop() {
    const auto folder = StateFolder::Default();
    auto backEnd = CreateBackEnd(DesktopChooser::Choose([](const char* name) { return std::getenv(name); }), folder);
    if (!backEnd) {
        return std::make_unique<NoDesktop>();
    }
    // The folder may be empty, in which case SnapshotDesktop keeps its snapshot in memory only.
    return std::make_unique<SnapshotDesktop>(std::move(backEnd), folder);
}

} // namespace zarvo

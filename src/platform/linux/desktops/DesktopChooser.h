#pragma once

#include <functional>

namespace zarvo {

// Which wallpaper back end serves the session we run in.
enum class DesktopKind { None, Gnome, Cinnamon, Mate, Plasma, Xfce, Lxqt, Lxde, Sway, X11Root, LayerShell };

class DesktopChooser {
public:
    // lookup answers an environment variable, or null when it is not set.
    using Lookup = std::function<const char*(const char*)>;

    // XDG_CURRENT_DESKTOP first (a list separated by ":"), then
    // DESKTOP_SESSION, then a sway socket; any other Wayland session gets our
    // own surfaces on the compositor's layer shell, any other X11 display the
    // root window.
    static DesktopKind Choose(const Lookup& lookup);
};

} // namespace zarvo

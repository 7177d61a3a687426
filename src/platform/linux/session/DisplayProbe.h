#pragma once

#include <string>
#include <vector>

namespace zarvo {

// Whether the window system Qt is about to open can be reached, asked before
// Qt asks: Qt ends the process when it finds none.
class DisplayProbe {
public:
    // Qt's own choice, from its options among the arguments (-platform,
    // -display), else QT_QPA_PLATFORM, else the session (WAYLAND_DISPLAY,
    // XDG_SESSION_TYPE, DISPLAY). Platforms without a display (offscreen,
    // minimal, ...) are always reachable.
    static bool AnyReachable(const std::vector<std::string>& arguments);

    // A Wayland compositor answers at WAYLAND_DISPLAY (a name in
    // XDG_RUNTIME_DIR or a path), or WAYLAND_SOCKET hands one over.
    static bool WaylandReachable();
    // An X server lets us in at the display named (DISPLAY when empty).
    static bool X11Reachable(const std::string& displayName);
};

} // namespace zarvo

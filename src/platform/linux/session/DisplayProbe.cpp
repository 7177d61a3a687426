/*
 * Predicts whether Qt will find a window system by reading the same options and environment Qt
 * reads, then briefly opening and closing a Wayland or X11 connection. AnyReachable settles which
 * platform plugins apply; WaylandReachable and X11Reachable do the actual probing.
 */
#include "platform/linux/session/DisplayProbe.h"

#include <X11/Xlib.h>
#include <wayland-client-core.h>

#include <cstdlib>
#include <string_view>

namespace zarvo {
namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// The value of a Qt option given as "-name value" or "--name value".
std::string OptionValue(const std::vector<std::string>& arguments, std::string_view name) {
    // Stops one short of the end, so a matched option always has a following value and a trailing
    // option is ignored; for {"app","--platform","xcb"} the first match returns "xcb".
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        if (argument.substr(0, 2) == "--") {
            argument.remove_prefix(2);
        } else if (argument.substr(0, 1) == "-") {
            argument.remove_prefix(1);
        } else {
            continue;
        }
        if (argument == name) {
            return arguments[i + 1];
        }
    }
    return {};
}

// Any plugin name beginning with "wayland" counts, such as "wayland-egl".
bool IsWayland(std::string_view plugin) {
    return plugin.substr(0, 7) == "wayland";
}

} // namespace

bool DisplayProbe::WaylandReachable() {
    // A socket handed over is taken by the first connection made on it, which
    // must be Qt's.
    if (!Environment("WAYLAND_SOCKET").empty()) {
        return true;
    }
    // A null name lets libwayland use WAYLAND_DISPLAY or its default socket.
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return false;
    }
    wl_display_disconnect(display);
    return true;
}

bool DisplayProbe::X11Reachable(const std::string& displayName) {
    const std::string name = displayName.empty() ? Environment("DISPLAY") : displayName;
    if (name.empty()) {
        return false;
    }
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr) {
        return false;
    }
    XCloseDisplay(display);
    return true;
}

bool DisplayProbe::AnyReachable(const std::vector<std::string>& arguments) {
    const std::string x11Display = OptionValue(arguments, "display");
    std::string chosen = OptionValue(arguments, "platform");
    if (chosen.empty()) {
        chosen = Environment("QT_QPA_PLATFORM");
    }
    if (chosen.empty()) {
        // Qt tries Wayland first where the session names it, then X11.
        const bool waylandSession =
            !Environment("WAYLAND_DISPLAY").empty() || Environment("XDG_SESSION_TYPE") == "wayland";
        // X11 is still tried after a Wayland session whose compositor did not answer.
        return (waylandSession && WaylandReachable()) || X11Reachable(x11Display);
    }
    // "name[:options]", several separated by ';' and tried in turn.
    std::string_view rest = chosen;
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        std::string_view plugin = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // Options after ':' are dropped, so "wayland:opt;xcb" tries "wayland", then "xcb".
        plugin = plugin.substr(0, plugin.find(':'));
        if (plugin.empty()) {
            continue;
        }
        // "xcb" probes X11, names beginning with "wayland" probe Wayland, and any other plugin
        // counts as reachable; an unreachable entry falls through to the next one.
        if (plugin == "xcb" ? X11Reachable(x11Display) : !IsWayland(plugin) || WaylandReachable()) {
            return true;
        }
    }
    // Reached when every named plugin failed or the list held only separators.
    return false;
}

} // namespace zarvo

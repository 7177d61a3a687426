/*
 * Picks the wallpaper back end from environment variables read through the caller's lookup.
 * Desktop names are tried first, compared without regard to ASCII case. If none is known, the
 * display variables decide which is set.
 */
#include "platform/linux/desktops/DesktopChooser.h"

#include <string>
#include <string_view>

namespace zarvo {

namespace {

// Only ASCII A to Z change, so the result does not depend on the locale and other bytes pass as
// they are.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// For example, "X-Cinnamon" lowers to "x-cinnamon" and gives Cinnamon; any name not listed gives
// None.
DesktopKind KindOfName(std::string_view rawName) {
    const std::string name = Lower(rawName);
    if (name == "gnome" || name == "gnome-classic" || name == "gnome-flashback" || name == "unity" ||
        name == "ubuntu" || name == "budgie" || name == "budgie-desktop" || name == "pop" || name == "zorin") {
        return DesktopKind::Gnome;
    }
    if (name == "cinnamon" || name == "x-cinnamon") {
        return DesktopKind::Cinnamon;
    }
    if (name == "mate") {
        return DesktopKind::Mate;
    }
    if (name == "kde" || name == "plasma" || name == "plasmawayland" || name == "plasmax11") {
        return DesktopKind::Plasma;
    }
    if (name == "xfce" || name == "xfce4" || name == "xubuntu") {
        return DesktopKind::Xfce;
    }
    if (name == "lxqt") {
        return DesktopKind::Lxqt;
    }
    if (name == "lxde") {
        return DesktopKind::Lxde;
    }
    if (name == "sway") {
        return DesktopKind::Sway;
    }
    return DesktopKind::None;
}

// The first entry of a ":"-separated list that names a desktop we know.
DesktopKind KindOfList(const char* list) {
    if (list == nullptr) {
        return DesktopKind::None;
    }
    std::string_view rest = list;
    // For "Foo:KDE", "foo" gives None and "kde" then gives Plasma. An empty entry, as in "::",
    // gives None and is passed over.
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const DesktopKind kind = KindOfName(rest.substr(0, colon));
        if (kind != DesktopKind::None) {
            return kind;
        }
        // The last entry has no colon after it, so the walk ends here.
        if (colon == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(colon + 1);
    }
    return DesktopKind::None;
}

// An empty value counts the same as an unset one.
bool IsSet(const char* value) {
    return value != nullptr && value[0] != '\0';
}

} // namespace

DesktopKind DesktopChooser::Choose(const Lookup& lookup) {
    DesktopKind kind = KindOfList(lookup("XDG_CURRENT_DESKTOP"));
    if (kind == DesktopKind::None) {
        kind = KindOfList(lookup("DESKTOP_SESSION"));
    }
    // A known desktop name wins over any socket or display variable checked below.
    if (kind != DesktopKind::None) {
        return kind;
    }
    if (IsSet(lookup("SWAYSOCK"))) {
        return DesktopKind::Sway;
    }
    // XWayland sets DISPLAY too, but its root window is not what a Wayland
    // compositor shows.
    if (IsSet(lookup("WAYLAND_DISPLAY"))) {
        return DesktopKind::LayerShell;
    }
    if (IsSet(lookup("DISPLAY"))) {
        return DesktopKind::X11Root;
    }
    return DesktopKind::None;
}

} // namespace zarvo

/*
 * Finds the monitors of an X display as areas of the root window. RandR 1.5 monitors come first.
 * Xinerama heads replace them when RandR gives fewer than two and Xinerama gives more. Otherwise
 * the whole default screen becomes one area, so the list is never empty once a display is open.
 */
#include "platform/linux/desktops/X11Screens.h"

#include "platform/linux/desktops/XlibSetup.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace zarvo {

namespace {

std::vector<ScreenArea> RandrMonitors(Display* display) {
    std::vector<ScreenArea> screens;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // Monitors came with RandR 1.5.
    if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
        major * 100 + minor < 105) {
        return screens;
    }
    int count = 0;
    // True asks for active monitors only; each monitor's name atom is turned into text and freed.
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    if (monitors == nullptr) {
        return screens;
    }
    for (int i = 0; i < count; ++i) {
        ScreenArea screen{monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height, {}};
        // A monitor without a name atom keeps an empty name.
        if (char* name = monitors[i].name != None ? XGetAtomName(display, monitors[i].name) : nullptr) {
            screen.name = name;
            XFree(name);
        }
        screens.push_back(std::move(screen));
    }
    XRRFreeMonitors(monitors);
    return screens;
}

std::vector<ScreenArea> XineramaHeads(Display* display) {
    std::vector<ScreenArea> screens;
    int eventBase = 0;
    int errorBase = 0;
    if (!XineramaQueryExtension(display, &eventBase, &errorBase) || !XineramaIsActive(display)) {
        return screens;
    }
    int count = 0;
    XineramaScreenInfo* heads = XineramaQueryScreens(display, &count);
    if (heads == nullptr) {
        return screens;
    }
    for (int i = 0; i < count; ++i) {
        screens.push_back({heads[i].x_org, heads[i].y_org, heads[i].width, heads[i].height, {}});
    }
    XFree(heads);
    return screens;
}

} // namespace

// Opens and closes its own connection; no display gives an empty list.
std::vector<ScreenArea> X11ScreensOf(const std::string& displayName) {
    PrepareXlib();
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (display == nullptr) {
        return {};
    }
    auto screens = X11Screens(display);
    XCloseDisplay(display);
    return screens;
}

std::vector<ScreenArea> X11Screens(Display* display) {
    auto screens = OrderScreens(RandrMonitors(display));
    if (screens.size() < 2) {
        auto heads = OrderScreens(XineramaHeads(display));
        // RandR's single monitor is kept unless Xinerama reports more heads.
        if (heads.size() > screens.size()) {
            screens = std::move(heads);
        }
    }
    if (screens.empty()) {
        const int number = DefaultScreen(display);
        screens.push_back({0, 0, DisplayWidth(display, number), DisplayHeight(display, number), {}});
    }
    return screens;
}

} // namespace zarvo

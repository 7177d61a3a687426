// How long a window's user-interface thread keeps a frame waiting: pings the
// window the way a window manager does (_NET_WM_PING, which the toolkit
// answers from its event loop) every few milliseconds until the root
// window's picture changes (or MILLISECONDS have passed) and prints the
// longest and the median round trip.
//   ui_ping_probe WINDOW_ID MILLISECONDS
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <vector>

namespace {

using Watch = std::chrono::steady_clock;

double Millis(Watch::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

// Waits for the answer to the ping stamped stamp; false after limit. Notes
// a change of the root picture in rootChanged.
bool AwaitPong(Display* display, Window window, Atom protocols, Atom ping, long stamp, Watch::time_point limit,
               Atom rootPicture, bool& rootChanged) {
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == PropertyNotify && event.xproperty.atom == rootPicture) {
                rootChanged = true;
            }
            if (event.type == ClientMessage && event.xclient.message_type == protocols &&
                static_cast<Atom>(event.xclient.data.l[0]) == ping && event.xclient.data.l[1] == stamp &&
                static_cast<Window>(event.xclient.data.l[2]) == window) {
                return true;
            }
        }
        const auto left = limit - Watch::now();
        if (left <= Watch::duration::zero()) {
            return false;
        }
        pollfd watched{ConnectionNumber(display), POLLIN, 0};
        poll(&watched, 1, static_cast<int>(std::max<long long>(1, Millis(left))));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ui_ping_probe WINDOW_ID MILLISECONDS\n");
        return 64;
    }
    const auto window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    const auto period = std::chrono::milliseconds(std::atol(argv[2]));
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "ui_ping_probe: no display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    // The answer goes to the root window, where a window manager would hear it.
    XSelectInput(display, root, StructureNotifyMask | PropertyChangeMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    const Atom rootPicture = XInternAtom(display, "_XROOTPMAP_ID", False);

    std::vector<double> trips;
    const auto end = Watch::now() + period;
    long stamp = 1;
    bool rootChanged = false;
    while (!rootChanged && Watch::now() < end) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(ping);
        event.xclient.data.l[1] = ++stamp;
        event.xclient.data.l[2] = static_cast<long>(window);
        const auto sent = Watch::now();
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
        if (!AwaitPong(display, window, protocols, ping, stamp, sent + std::chrono::seconds(10), rootPicture,
                       rootChanged)) {
            std::fprintf(stderr, "ui_ping_probe: the window did not answer within 10 s\n");
            return 1;
        }
        trips.push_back(Millis(Watch::now() - sent));
        poll(nullptr, 0, 5);
    }
    XCloseDisplay(display);
    if (trips.empty()) {
        return 1;
    }
    const double longest = *std::max_element(trips.begin(), trips.end());
    std::nth_element(trips.begin(), trips.begin() + static_cast<long>(trips.size() / 2), trips.end());
    std::printf("%zu pings, median %.1f ms, longest %.1f ms\n", trips.size(), trips[trips.size() / 2], longest);
    return 0;
}

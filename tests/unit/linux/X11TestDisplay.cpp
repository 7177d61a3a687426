/*
 * Wraps one Xlib connection for tests: the constructor opens the named display, the destructor
 * closes it, and each query casts the stored untyped pointer back to a Display first. The queries
 * read the root window's pixels, a pixmap id held in a root property, and a pixmap's width, which
 * installs a temporary error handler so that an unknown pixmap gives 0 rather than an Xlib error.
 */
#include "unit/linux/X11TestDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zarvo::desktoptest {

namespace {

Display* D(void* display) {
    return static_cast<Display*>(display);
}

// Returning 0 swallows the error, so Xlib's default handler, which ends the program, is never
// reached.
int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

X11TestDisplay::X11TestDisplay(const std::string& name) : display_(XOpenDisplay(name.c_str())) {}

X11TestDisplay::~X11TestDisplay() {
    if (display_ != nullptr) {
        XCloseDisplay(D(display_));
    }
}

std::vector<std::uint32_t> X11TestDisplay::RootPixels(int* width, int* height) {
    Display* display = D(display_);
    const int screen = DefaultScreen(display);
    *width = DisplayWidth(display, screen);
    *height = DisplayHeight(display, screen);
    std::vector<std::uint32_t> pixels;
    XImage* image = XGetImage(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(*width),
                              static_cast<unsigned>(*height), AllPlanes, ZPixmap);
    // When the server cannot supply the image, the caller gets an empty vector while width and
    // height are still set.
    if (image == nullptr) {
        return pixels;
    }
    for (int y = 0; y < *height; ++y) {
        for (int x = 0; x < *width; ++x) {
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
        }
    }
    XDestroyImage(image);
    return pixels;
}

unsigned long X11TestDisplay::RootPixmapProperty(const char* name) {
    Display* display = D(display_);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    unsigned long found = 0;
    // Asks for at most one item of type PIXMAP; a missing property, another type or zero items
    // leave found at 0.
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False), 0, 1, False,
                           XA_PIXMAP, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && count == 1) {
        found = *reinterpret_cast<Pixmap*>(data);
    }
    // This check is separate from the success test, so data is freed even when the property did
    // not match.
    if (data != nullptr) {
        XFree(data);
    }
    return found;
}

unsigned X11TestDisplay::PixmapWidth(unsigned long pixmap) {
    Display* display = D(display_);
    // The first sync delivers errors from earlier requests to the old handler; the second makes
    // any error from XGetGeometry arrive while IgnoreError is installed.
    XSync(display, False);
    auto* previous = XSetErrorHandler(IgnoreError);
    Window root;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    const Status known = XGetGeometry(display, pixmap, &root, &x, &y, &w, &h, &border, &depth);
    XSync(display, False);
    XSetErrorHandler(previous);
    return known ? w : 0;
}

} // namespace zarvo::desktoptest

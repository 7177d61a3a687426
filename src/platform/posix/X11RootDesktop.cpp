#include "platform/posix/X11RootDesktop.h"

#include "platform/posix/ImageLoader.h"
#include "platform/posix/WallpaperCanvas.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <bit>
#include <cstdlib>
#include <mutex>

namespace zarvo {

namespace {

std::atomic<bool> gXError{false};

// Xlib's default handler ends the process on any protocol error.
int RecordXError(Display*, XErrorEvent*) {
    gXError = true;
    return 0;
}

void PrepareXlib() {
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(RecordXError);
    });
}

unsigned long ScaleToMask(std::uint32_t channel, unsigned long mask) {
    if (mask == 0) {
        return 0;
    }
    const int shift = std::countr_zero(mask);
    const unsigned long max = mask >> shift;
    return ((channel * max + 127) / 255) << shift;
}

// The pixmap a previous setter left behind on purpose, when the root still shows it.
Pixmap RetainedPixmap(Display* display, Window root, Atom rootAtom, Atom esetrootAtom) {
    auto readPixmap = [&](Atom atom) -> Pixmap {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        Pixmap found = None;
        if (XGetWindowProperty(display, root, atom, 0, 1, False, XA_PIXMAP, &type, &format, &count, &after, &data) ==
                Success &&
            type == XA_PIXMAP && format == 32 && count == 1 && data != nullptr) {
            found = *reinterpret_cast<Pixmap*>(data);
        }
        if (data != nullptr) {
            XFree(data);
        }
        return found;
    };
    const Pixmap fromRoot = readPixmap(rootAtom);
    const Pixmap fromEsetroot = readPixmap(esetrootAtom);
    return fromRoot != None && fromRoot == fromEsetroot ? fromRoot : None;
}

} // namespace

X11RootDesktop::X11RootDesktop(std::string displayName, WallpaperStateFile state)
    : displayName_(std::move(displayName)), state_(std::move(state)) {}

std::optional<X11RootDesktop::FileStamp> X11RootDesktop::StampOf(const std::filesystem::path& image, int screenWidth,
                                                                 int screenHeight) {
    std::error_code error;
    const auto size = std::filesystem::file_size(image, error);
    if (error) {
        return std::nullopt;
    }
    const auto written = std::filesystem::last_write_time(image, error);
    if (error) {
        return std::nullopt;
    }
    return FileStamp{image, size, written, screenWidth, screenHeight};
}

bool X11RootDesktop::FailedBefore(const std::optional<FileStamp>& stamp) {
    const std::lock_guard lock(failedMutex_);
    return stamp && failed_.count(*stamp) != 0;
}

void X11RootDesktop::RememberFailure(const std::optional<FileStamp>& stamp) {
    if (stamp) {
        const std::lock_guard lock(failedMutex_);
        failed_.insert(*stamp);
    }
}

bool X11RootDesktop::SetWallpaper(const std::filesystem::path& image, int position) {
    PrepareXlib();
    Display* display = XOpenDisplay(displayName_.empty() ? nullptr : displayName_.c_str());
    if (display == nullptr) {
        return false;
    }
    gXError = false;
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    const auto stamp = StampOf(image, width, height);
    if (FailedBefore(stamp) || (visual->c_class != TrueColor && visual->c_class != DirectColor)) {
        XCloseDisplay(display);
        return false;
    }

    // A picture can be shown at no less than an eighth of its size (libjpeg's
    // smallest scale); one that would still cover many screens then is
    // refused rather than decoded at length.
    constexpr std::int64_t kScreensOfPicture = 64;
    // Memory, in screens of pixels, beside the file: the decoder's own (two,
    // which hold the coefficients of a progressive JPEG of some two and a half
    // screens of pixels) and the part it makes (at most one); then the part and
    // the canvas; then the canvas and the image sent to the server. Never more
    // than four.
    RgbImage canvas;
    {
        const std::size_t screenBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        WallpaperCanvas::Placement placement;
        const DecodePlan plan{[&](int pictureWidth, int pictureHeight) -> std::optional<PictureRegion> {
                                  placement =
                                      WallpaperCanvas::Place(pictureWidth, pictureHeight, width, height, position);
                                  return placement.region;
                              },
                              2 * screenBytes, kScreensOfPicture* width* std::int64_t{height}};
        const auto part = ImageLoader::Load(image, plan);
        if (!part) {
            RememberFailure(stamp);
            XCloseDisplay(display);
            return false;
        }
        canvas = WallpaperCanvas::Compose(*part, placement, width, height);
    }
    XImage* ximage = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                                  static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (ximage == nullptr) {
        XCloseDisplay(display);
        return false;
    }
    ximage->data = static_cast<char*>(std::malloc(static_cast<size_t>(ximage->bytes_per_line) * height));
    if (ximage->data == nullptr) {
        XDestroyImage(ximage);
        XCloseDisplay(display);
        return false;
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = canvas.At(x, y);
            XPutPixel(ximage, x, y,
                      ScaleToMask(rgb >> 16 & 0xFF, visual->red_mask) |
                          ScaleToMask(rgb >> 8 & 0xFF, visual->green_mask) |
                          ScaleToMask(rgb & 0xFF, visual->blue_mask));
        }
    }

    const Pixmap pixmap =
        XCreatePixmap(display, root, static_cast<unsigned>(width), static_cast<unsigned>(height), depth);
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, ximage, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFreeGC(display, gc);
    XDestroyImage(ximage);

    const Atom rootAtom = XInternAtom(display, "_XROOTPMAP_ID", False);
    const Atom esetrootAtom = XInternAtom(display, "ESETROOT_PMAP_ID", False);
    XGrabServer(display);
    // The previous retained pixmap is only freed by ending the connection that
    // made it; that connection is long closed, so it is killed by resource.
    const Pixmap previous = RetainedPixmap(display, root, rootAtom, esetrootAtom);
    if (previous != None) {
        XKillClient(display, previous);
    }
    const unsigned char* id = reinterpret_cast<const unsigned char*>(&pixmap);
    XChangeProperty(display, root, rootAtom, XA_PIXMAP, 32, PropModeReplace, id, 1);
    XChangeProperty(display, root, esetrootAtom, XA_PIXMAP, 32, PropModeReplace, id, 1);
    XSetWindowBackgroundPixmap(display, root, pixmap);
    XClearWindow(display, root);
    XUngrabServer(display);
    XSync(display, False);
    const bool ok = !gXError;
    if (ok) {
        // The pixmap outlives this connection (and this process).
        XSetCloseDownMode(display, RetainPermanent);
    }
    XCloseDisplay(display);
    if (ok) {
        std::error_code error;
        state_.Save(std::filesystem::absolute(image, error), position);
    }
    return ok;
}

bool X11RootDesktop::GetWallpaper(WString* path, std::uint32_t* style) {
    return state_.Load(path, style);
}

} // namespace zarvo

/*
 * Sets an X11 root window's background from picture files. Each picture is decoded to a
 * screen-sized RGB canvas and uploaded into a server pixmap. That pixmap is published through the
 * _XROOTPMAP_ID and ESETROOT_PMAP_ID root properties and kept alive after the connection closes.
 * Every call opens its own short Connection, so no display is held between calls. Pictures that
 * fail to decode are remembered by file size, write time and screen size, and are skipped until
 * one of those changes. Prepare composes ahead, and ShowPrepared shows that picture only while the
 * layout and files are unchanged. Capture, Mark and Put save, fingerprint and restore the root
 * picture.
 */
#include "platform/linux/desktops/X11RootDesktop.h"

#include "platform/linux/desktops/FieldList.h"
#include "platform/linux/desktops/X11Screens.h"
#include "platform/linux/desktops/XlibSetup.h"
#include "platform/linux/images/BmpEncoder.h"
#include "platform/linux/images/LayoutCanvas.h"
#include "platform/linux/images/ScreenCanvas.h"
#include "platform/linux/settings/AtomicFile.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>

namespace zarvo {

namespace {

// First field of the state for a root with no picture; Put then restores the window's default
// background.
constexpr char kNone[] = "none";
constexpr char kPixmap[] = "pixmap";

// One connection to the display for the length of a call.
class Connection {
public:
    // An empty name passes nullptr, which makes Xlib use $DISPLAY; a failed open leaves get()
    // null, which every user checks.
    explicit Connection(const std::string& name) {
        PrepareXlib();
        display_ = XOpenDisplay(name.empty() ? nullptr : name.c_str());
        // Clears the error flag, so a later XErrorSeen() reports only errors raised after this
        // connection opened.
        XErrorSeen() = false;
    }
    // Closing frees every resource the connection made, unless Show has switched it to
    // RetainPermanent.
    ~Connection() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Display* get() const { return display_; }

private:
    Display* display_ = nullptr;
};

// Turns an 8-bit channel into the field a mask covers, rounding to nearest: with mask 0xF800 the
// shift is 11 and the field's maximum is 31, so 200 gives (200*31+127)/255 = 24, placed as 24 <<
// 11.
unsigned long ScaleToMask(std::uint32_t channel, unsigned long mask) {
    if (mask == 0) {
        return 0;
    }
    const int shift = std::countr_zero(mask);
    const unsigned long max = mask >> shift;
    return ((channel * max + 127) / 255) << shift;
}

// The inverse of ScaleToMask: the field value 24 under a mask whose maximum is 31 gives
// (24*255+15)/31 = 197. A zero mask gives 0 instead of dividing by zero.
std::uint32_t ScaleFromMask(unsigned long pixel, unsigned long mask) {
    if (mask == 0) {
        return 0;
    }
    const int shift = std::countr_zero(mask);
    const unsigned long max = mask >> shift;
    return static_cast<std::uint32_t>((((pixel & mask) >> shift) * 255 + max / 2) / max);
}

// Reads one 32-bit PIXMAP item from a root property; a missing property, another type or format,
// or a count other than one gives None. The returned data is freed in every case.
Pixmap ReadPixmapProperty(Display* display, Window root, Atom atom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Pixmap found = None;
    if (XGetWindowProperty(display, root, atom, 0, 1, False, XA_PIXMAP, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_PIXMAP && format == 32 && count == 1 && data != nullptr) {
        // Xlib hands format-32 property data back as longs, the same width as a Pixmap id.
        found = *reinterpret_cast<Pixmap*>(data);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return found;
}

// The pixmap a previous setter left behind on purpose, when the root still shows it.
Pixmap RetainedPixmap(Display* display, Window root, Atom rootAtom, Atom esetrootAtom) {
    const Pixmap fromRoot = ReadPixmapProperty(display, root, rootAtom);
    const Pixmap fromEsetroot = ReadPixmapProperty(display, root, esetrootAtom);
    // Both properties must name the same pixmap; otherwise None is returned and Show kills
    // nothing.
    return fromRoot != None && fromRoot == fromEsetroot ? fromRoot : None;
}

// The pixels of the root picture, at the screen's size; nothing when there is none.
std::optional<RgbImage> RootPicture(Display* display, Pixmap* id) {
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    Visual* visual = DefaultVisual(display, screen);
    *id = ReadPixmapProperty(display, root, XInternAtom(display, "_XROOTPMAP_ID", False));
    if (*id == None) {
        return std::nullopt;
    }
    Window ignoredRoot;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    // XGetGeometry is a round trip, so a stale id whose pixmap is gone has raised its error by
    // now; the id is then reset so that callers see no picture.
    if (!XGetGeometry(display, *id, &ignoredRoot, &x, &y, &width, &height, &border, &depth) || XErrorSeen()) {
        *id = None;
        return std::nullopt;
    }
    XImage* image = XGetImage(display, *id, 0, 0, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        *id = None;
        return std::nullopt;
    }
    RgbImage picture{static_cast<int>(width), static_cast<int>(height), {}};
    picture.pixels.resize(static_cast<size_t>(width) * height);
    // Each pixel is split by the default visual's masks and packed as 0x00RRGGBB, the canvas
    // format that Show takes.
    for (int row = 0; row < picture.height; ++row) {
        for (int column = 0; column < picture.width; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            picture.At(column, row) = ScaleFromMask(pixel, visual->red_mask) << 16 |
                                      ScaleFromMask(pixel, visual->green_mask) << 8 |
                                      ScaleFromMask(pixel, visual->blue_mask);
        }
    }
    XDestroyImage(image);
    return picture;
}

} // namespace

X11RootDesktop::X11RootDesktop(std::string displayName, WallpaperStateFile state)
    : displayName_(std::move(displayName)), state_(std::move(state)) {}

// Nothing when the size or write time cannot be read; FailedBefore is then false and
// RememberFailure does nothing, so such a file is tried every time.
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

SetOutcome X11RootDesktop::Apply(const std::filesystem::path& image, int position) {
    int width = 0;
    int height = 0;
    {
        // The screen size is read in a connection of its own, which closes before the picture is
        // decoded, so no display is held open during decoding.
        Connection connection(displayName_);
        if (connection.get() == nullptr) {
            return SetOutcome::NoDesktop;
        }
        width = DisplayWidth(connection.get(), DefaultScreen(connection.get()));
        height = DisplayHeight(connection.get(), DefaultScreen(connection.get()));
    }
    const auto stamp = StampOf(image, width, height);
    // A file that failed at this screen size before, and is unchanged since, is not decoded again.
    if (FailedBefore(stamp)) {
        return SetOutcome::Unreadable;
    }

    const auto canvas = ScreenCanvas::Make(image, position, width, height);
    if (!canvas) {
        RememberFailure(stamp);
        return SetOutcome::Unreadable;
    }
    // A refused show is not remembered as a failure, since the file itself decoded.
    if (!Show(&*canvas)) {
        return SetOutcome::Refused;
    }
    std::error_code error;
    // Saved only after the picture shows; the save's result does not change the outcome.
    state_.Save(std::filesystem::absolute(image, error), position);
    return SetOutcome::Set;
}

std::vector<ScreenArea> X11RootDesktop::Screens() {
    Connection connection(displayName_);
    if (connection.get() == nullptr) {
        return {};
    }
    return X11Screens(connection.get());
}

std::optional<X11RootDesktop::Layout> X11RootDesktop::CurrentLayout() const {
    Connection connection(displayName_);
    if (connection.get() == nullptr) {
        return std::nullopt;
    }
    Layout layout;
    layout.width = DisplayWidth(connection.get(), DefaultScreen(connection.get()));
    layout.height = DisplayHeight(connection.get(), DefaultScreen(connection.get()));
    layout.screens = X11Screens(connection.get());
    return layout;
}

std::optional<RgbImage> X11RootDesktop::Compose(const std::vector<std::filesystem::path>& images, int position,
                                                const Layout& layout, bool eachScreen) {
    // With eachScreen false or a single monitor, only the first image is used, over the whole
    // root.
    if (!eachScreen || layout.screens.size() < 2) {
        const auto stamp = StampOf(images.front(), layout.width, layout.height);
        if (FailedBefore(stamp)) {
            return std::nullopt;
        }
        auto canvas = ScreenCanvas::Make(images.front(), position, layout.width, layout.height);
        if (!canvas) {
            RememberFailure(stamp);
        }
        return canvas;
    }
    const auto& screens = layout.screens;
    // Images are reused in turn when there are fewer of them than screens: 2 images on 3 screens
    // give screens 0, 1 and 2 the images 0, 1 and 0. One screen that failed before stops the whole
    // compose before any decoding.
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (FailedBefore(StampOf(images[i % images.size()], screens[i].width, screens[i].height))) {
            return std::nullopt;
        }
    }
    std::size_t failed = 0;
    // failed is read as the index of the screen whose picture broke; a value at or past the screen
    // count names no screen, so nothing is remembered then.
    auto canvas = LayoutCanvas::Make(images, screens, {0, 0, layout.width, layout.height}, position, &failed);
    if (!canvas && failed < screens.size()) {
        RememberFailure(StampOf(images[failed % images.size()], screens[failed].width, screens[failed].height));
    }
    return canvas;
}

SetOutcome X11RootDesktop::ApplyEach(const std::vector<std::filesystem::path>& images, int position) {
    // Compose needs at least one image, so an empty list is refused before the display is opened.
    if (images.empty()) {
        return SetOutcome::Refused;
    }
    const auto layout = CurrentLayout();
    if (!layout) {
        return SetOutcome::NoDesktop;
    }
    const auto canvas = Compose(images, position, *layout, true);
    if (!canvas) {
        return SetOutcome::Unreadable;
    }
    if (!Show(&*canvas)) {
        return SetOutcome::Refused;
    }
    std::error_code error;
    // Only the first image is recorded, and it is the one GetWallpaper later reports.
    state_.Save(std::filesystem::absolute(images.front(), error), position);
    return SetOutcome::Set;
}

namespace {

// A root picture composed before its turn, with what it was made from.
struct PreparedRoot : PreparedPictures {
    std::vector<std::filesystem::path> images;
    int position = 0;
    X11RootDesktop::Layout layout;
    // One version per image, in the same order; nothing for a file whose size or time could not be
    // read, which then keeps ShowPrepared from ever using this picture.
    std::vector<std::optional<std::pair<std::uintmax_t, std::filesystem::file_time_type>>> files;
    RgbImage canvas;
};

// What tells a file written anew from the one that was read.
std::optional<std::pair<std::uintmax_t, std::filesystem::file_time_type>>
FileVersion(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    // The write time is not asked for once the size has failed; either failure gives nothing.
    const auto written = error ? std::filesystem::file_time_type() : std::filesystem::last_write_time(file, error);
    if (error) {
        return std::nullopt;
    }
    return std::pair{size, written};
}

} // namespace

std::shared_ptr<PreparedPictures> X11RootDesktop::Prepare(const std::vector<std::filesystem::path>& images,
                                                          int position) {
    // No images means nothing to prepare, and the display is not even opened.
    const auto layout = images.empty() ? std::nullopt : CurrentLayout();
    if (!layout) {
        return nullptr;
    }
    auto prepared = std::make_shared<PreparedRoot>();
    prepared->images = images;
    prepared->position = position;
    prepared->layout = *layout;
    // Taken before the read: a file written meanwhile then counts as changed.
    for (const auto& image : images) {
        prepared->files.push_back(FileVersion(image));
    }
    // As the applier hands them over: one picture is one over the whole root.
    auto canvas = Compose(images, position, *layout, images.size() > 1);
    if (!canvas) {
        return nullptr;
    }
    prepared->canvas = std::move(*canvas);
    return prepared;
}

std::optional<SetOutcome> X11RootDesktop::ShowPrepared(const PreparedPictures& prepared) {
    const auto* root = dynamic_cast<const PreparedRoot*>(&prepared);
    // Nothing, and no change on screen, when the picture was prepared by another back end or the
    // monitors or the root size differ now.
    if (root == nullptr || CurrentLayout() != root->layout) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < root->images.size(); ++i) {
        // Any file that was unreadable at preparation, or has changed in size or write time since,
        // makes the prepared picture stale.
        if (!root->files[i] || FileVersion(root->images[i]) != root->files[i]) {
            return std::nullopt;
        }
    }
    if (!Show(&root->canvas)) {
        return SetOutcome::Refused;
    }
    std::error_code error;
    state_.Save(std::filesystem::absolute(root->images.front(), error), root->position);
    return SetOutcome::Set;
}

bool X11RootDesktop::Show(const RgbImage* canvas) {
    Connection connection(displayName_);
    Display* display = connection.get();
    if (display == nullptr) {
        return false;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    Pixmap pixmap = None;
    // A null canvas skips all of this, leaving pixmap as None so that only the background is
    // cleared.
    if (canvas != nullptr) {
        // Only visuals with fixed red, green and blue masks are handled, since every pixel is
        // built from those masks.
        if (visual->c_class != TrueColor && visual->c_class != DirectColor) {
            return false;
        }
        const auto width = static_cast<unsigned>(canvas->width);
        const auto height = static_cast<unsigned>(canvas->height);
        // No data yet, 32-bit padding, and a row length of 0 that Xlib works out itself; the
        // pixels are attached below.
        XImage* ximage =
            XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr, width, height, 32, 0);
        if (ximage == nullptr) {
            return false;
        }
        // Most screens keep a pixel as 0x00RRGGBB in a host-order word, as
        // the canvas does: then the canvas is sent as it is.
        const bool sameLayout =
            ximage->bits_per_pixel == 32 && ximage->bytes_per_line == static_cast<int>(width * 4) &&
            ximage->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst) &&
            visual->red_mask == 0xFF0000 && visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF;
        if (sameLayout) {
            // The canvas's own memory is lent to the image, with no copy.
            ximage->data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(canvas->pixels.data()));
        } else {
            // Allocated with malloc, because XDestroyImage releases the data with free.
            ximage->data = static_cast<char*>(std::malloc(static_cast<size_t>(ximage->bytes_per_line) * height));
            if (ximage->data == nullptr) {
                XDestroyImage(ximage);
                return false;
            }
            for (int y = 0; y < canvas->height; ++y) {
                for (int x = 0; x < canvas->width; ++x) {
                    const std::uint32_t rgb = canvas->At(x, y);
                    XPutPixel(ximage, x, y,
                              ScaleToMask(rgb >> 16 & 0xFF, visual->red_mask) |
                                  ScaleToMask(rgb >> 8 & 0xFF, visual->green_mask) |
                                  ScaleToMask(rgb & 0xFF, visual->blue_mask));
                }
            }
        }
        // The pixmap takes the root's depth so that it can serve as the root's background.
        pixmap = XCreatePixmap(display, root, width, height, static_cast<unsigned>(depth));
        GC gc = XCreateGC(display, pixmap, 0, nullptr);
        // Sent in strips: the server serves its other clients between them,
        // so no window on the display waits for a whole screen of pixels.
        constexpr unsigned kStripRows = 64;
        // A 1080-row canvas goes in 17 strips, the last one of 56 rows.
        for (unsigned top = 0; top < height; top += kStripRows) {
            XPutImage(display, pixmap, gc, ximage, 0, static_cast<int>(top), 0, static_cast<int>(top), width,
                      std::min(kStripRows, height - top));
        }
        XFreeGC(display, gc);
        if (sameLayout) {
            ximage->data = nullptr; // the canvas's, not Xlib's to free
        }
        XDestroyImage(ximage);
    }

    const Atom rootAtom = XInternAtom(display, "_XROOTPMAP_ID", False);
    const Atom esetrootAtom = XInternAtom(display, "ESETROOT_PMAP_ID", False);
    // The grab keeps other clients from changing the root properties between reading the old
    // pixmap and replacing it.
    XGrabServer(display);
    // The previous retained pixmap is only freed by ending the connection that
    // made it; that connection is long closed, so it is killed by resource.
    const Pixmap previous = RetainedPixmap(display, root, rootAtom, esetrootAtom);
    if (previous != None) {
        XKillClient(display, previous);
    }
    if (pixmap != None) {
        const unsigned char* id = reinterpret_cast<const unsigned char*>(&pixmap);
        // Both properties get the same id, which is the match RetainedPixmap looks for when this
        // pixmap is replaced later.
        XChangeProperty(display, root, rootAtom, XA_PIXMAP, 32, PropModeReplace, id, 1);
        XChangeProperty(display, root, esetrootAtom, XA_PIXMAP, 32, PropModeReplace, id, 1);
    } else {
        XDeleteProperty(display, root, rootAtom);
        XDeleteProperty(display, root, esetrootAtom);
    }
    // None gives the root window back its default background.
    XSetWindowBackgroundPixmap(display, root, pixmap);
    XClearWindow(display, root);
    XUngrabServer(display);
    // Waits until the server has handled every request, so their errors are counted before the
    // flag is read.
    XSync(display, False);
    const bool ok = !XErrorSeen();
    // On failure the close-down mode stays at Xlib's default, so closing the connection frees the
    // new pixmap.
    if (ok && pixmap != None) {
        // The pixmap outlives this connection (and this process).
        XSetCloseDownMode(display, RetainPermanent);
    }
    return ok;
}

bool X11RootDesktop::GetWallpaper(WString* path, std::uint32_t* style) {
    // Answered from the state file, not the server: the picture last recorded after a successful
    // show, even if another program has changed the root since.
    return state_.Load(path, style);
}

// A root without a readable picture gives the state with the single field "none" without touching
// the folder; otherwise the pixels are written as a private bitmap file in folder, and the state
// names that file.
std::optional<std::string> X11RootDesktop::Capture(const std::filesystem::path& folder) {
    Connection connection(displayName_);
    if (connection.get() == nullptr) {
        return std::nullopt;
    }
    Pixmap id = None;
    const auto picture = RootPicture(connection.get(), &id);
    if (!picture) {
        return FieldList::Join({kNone});
    }
    // An empty folder, or one that cannot be made, gives nothing.
    if (folder.empty() || AtomicFile::MakeFolders(folder) != 0) {
        return std::nullopt;
    }
    const auto file = folder / kRootFileName;
    if (AtomicFile::Replace(file, BmpEncoder::Encode(*picture), 0600, FolderRule::Private) != 0) {
        return std::nullopt;
    }
    return FieldList::Join({kPixmap, file.native()});
}

std::optional<std::string> X11RootDesktop::Mark() {
    Connection connection(displayName_);
    if (connection.get() == nullptr) {
        return std::nullopt;
    }
    Pixmap id = None;
    const auto picture = RootPicture(connection.get(), &id);
    if (!picture) {
        return FieldList::Join({kNone});
    }
    // A pixmap id alone can come again in a later X session.
    std::uint64_t hash = 14695981039346656037ull;
    // Each pixel is xored into the running 64-bit value, which is then multiplied, so both the
    // order and the content of the pixels change the result.
    for (const std::uint32_t pixel : picture->pixels) {
        hash = (hash ^ pixel) * 1099511628211ull;
    }
    return FieldList::Join({kPixmap, std::to_string(id), std::to_string(hash)});
}

bool X11RootDesktop::Put(std::string_view state, const std::filesystem::path& folder) {
    const auto fields = FieldList::Split(state);
    // Only two shapes are accepted: "none" as the first field, or "pixmap" with exactly one path
    // after it.
    if (!fields || fields->empty()) {
        return false;
    }
    if ((*fields)[0] == kNone) {
        // Restores the default background and removes both published properties.
        return Show(nullptr);
    }
    if ((*fields)[0] != kPixmap || fields->size() != 2) {
        return false;
    }
    // Saved at the screen's size, so it lands pixel for pixel; a screen
    // resized since shows it centred.
    int width = 0;
    int height = 0;
    {
        Connection connection(displayName_);
        if (connection.get() == nullptr) {
            return false;
        }
        width = DisplayWidth(connection.get(), DefaultScreen(connection.get()));
        height = DisplayHeight(connection.get(), DefaultScreen(connection.get()));
    }
    // Only our own saved picture, under its own name, and never through a link.
    const auto saved = folder / kRootFileName;
    // The recorded path only has to end in the same file name. The file read is always folder's
    // own, checked with lstat so that a symbolic link there is refused rather than followed.
    struct stat status {};
    if (folder.empty() || std::filesystem::path((*fields)[1]).filename() != kRootFileName ||
        ::lstat(saved.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    const auto canvas = ScreenCanvas::Make(saved, 0, width, height);
    return canvas && Show(&*canvas);
}

} // namespace zarvo

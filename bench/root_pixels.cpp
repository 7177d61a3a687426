// Watches single pixels of the root window with XGetImage until each is as
// asked, and prints the wall-clock time it saw them so, in milliseconds since
// the epoch (the scripts take their own times with date +%s%N). A screen-sized
// import would take a third of a second per look at 4K; one pixel takes well
// under a millisecond, so a change is seen as it lands.
//   root_pixels TIMEOUT_MS X,Y=RRGGBB|X,Y!=RRGGBB|X,Y? ...
// "=": until the pixel is that colour; "!=": until it is any other; "?":
// prints the pixel's colour now and waits for nothing. Exit 1 at the timeout.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Spot {
    int x = 0;
    int y = 0;
    enum class Wait { Equal, Differ, Print } wait = Wait::Print;
    unsigned long color = 0;
};

bool Parse(const std::string& text, Spot* spot) {
    char rest[16] = {};
    if (std::sscanf(text.c_str(), "%d,%d%15s", &spot->x, &spot->y, rest) < 3) {
        return false;
    }
    const std::string tail = rest;
    if (tail == "?") {
        spot->wait = Spot::Wait::Print;
        return true;
    }
    const bool differ = tail.rfind("!=", 0) == 0;
    if (!differ && tail.rfind('=', 0) != 0) {
        return false;
    }
    spot->wait = differ ? Spot::Wait::Differ : Spot::Wait::Equal;
    spot->color = std::strtoul(tail.substr(differ ? 2 : 1).c_str(), nullptr, 16);
    return true;
}

unsigned long PixelAt(Display* display, Window root, const Spot& spot) {
    XImage* image = XGetImage(display, root, spot.x, spot.y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return ~0ul;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TIMEOUT_MS X,Y=RRGGBB|X,Y!=RRGGBB|X,Y? ...\n", argv[0]);
        return 2;
    }
    const long long deadline = NowMs() + std::atoll(argv[1]);
    std::vector<Spot> spots;
    for (int i = 2; i < argc; ++i) {
        Spot spot;
        if (!Parse(argv[i], &spot)) {
            std::fprintf(stderr, "not a spot: %s\n", argv[i]);
            return 2;
        }
        spots.push_back(spot);
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    for (;;) {
        bool all = true;
        std::string colors;
        for (const Spot& spot : spots) {
            const unsigned long pixel = PixelAt(display, root, spot);
            char hex[16];
            std::snprintf(hex, sizeof hex, "%06lX ", pixel);
            colors += hex;
            all = all && (spot.wait == Spot::Wait::Print || (spot.wait == Spot::Wait::Equal) == (pixel == spot.color));
        }
        if (all) {
            std::printf("%lld %s\n", NowMs(), colors.c_str());
            XCloseDisplay(display);
            return 0;
        }
        if (NowMs() > deadline) {
            std::printf("timeout %s\n", colors.c_str());
            XCloseDisplay(display);
            return 1;
        }
        // A look a millisecond: fine enough, and the watched program keeps the processor.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Sets one picture as the wallpaper of an X display, the way the Linux program
// does on a bare X11 screen, and tells what it cost, on one line:
//
//   wallpaper_probe DISPLAY PICTURE POSITION STATE-FILE
//   -> <1 set, 0 refused> <growth of the peak resident size in KiB> <milliseconds> <1 if the size is meaningful>
//
// A process of its own, so that its peak size is this one picture's.
#include "platform/posix/X11RootDesktop.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Sanitizers keep memory of their own and slow everything down.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMeasured = false;
#else
constexpr bool kMeasured = true;
#endif

long PeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: wallpaper_probe DISPLAY PICTURE POSITION STATE-FILE\n");
        return 2;
    }
    zarvo::X11RootDesktop desktop(argv[1], zarvo::WallpaperStateFile(argv[4]));
    const long before = PeakKiB();
    const auto started = std::chrono::steady_clock::now();
    const bool set = desktop.SetWallpaper(argv[2], std::stoi(argv[3]));
    const auto took = std::chrono::steady_clock::now() - started;
    const long after = PeakKiB();
    std::printf("%d %ld %lld %d\n", set ? 1 : 0, after - before,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
                kMeasured ? 1 : 0);
    return 0;
}

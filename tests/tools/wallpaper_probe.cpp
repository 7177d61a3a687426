// Sets one picture as the wallpaper of an X display, the way the Linux program
// does on a bare X11 screen, and tells what it cost, on one line:
//
//   wallpaper_probe DISPLAY PICTURE POSITION STATE-FILE
//   -> <1 set, 0 refused> <growth of the peak resident size in KiB> <processor milliseconds> <1 if both are meaningful>
//
// Processor time, not the clock's: other work on the machine must not count.
//
// A process of its own, so that its peak size is this one picture's.
#include "platform/linux/desktops/X11RootDesktop.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>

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

long ProcessorMilliseconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: wallpaper_probe DISPLAY PICTURE POSITION STATE-FILE\n");
        return 2;
    }
    zarvo::X11RootDesktop desktop(argv[1], zarvo::WallpaperStateFile(argv[4]));
    const long before = PeakKiB();
    const long started = ProcessorMilliseconds();
    const bool set = desktop.SetWallpaper(argv[2], std::stoi(argv[3]));
    const long took = ProcessorMilliseconds() - started;
    const long after = PeakKiB();
    std::printf("%d %ld %ld %d\n", set ? 1 : 0, after - before, took, kMeasured ? 1 : 0);
    return 0;
}

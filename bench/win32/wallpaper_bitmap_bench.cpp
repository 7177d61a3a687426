// How long the shell's bitmap takes to make from a picture at each position,
// best of three rounds: the time a change costs where the shell paints only
// BMP files. Usage: wallpaper_bitmap_bench PICTURE TARGET [WIDTH HEIGHT]
#include "platform/win32/Win32WallpaperBitmap.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        return 2;
    }
    const UINT width = argc > 4 ? static_cast<UINT>(std::wcstoul(argv[3], nullptr, 10)) : 1920;
    const UINT height = argc > 4 ? static_cast<UINT>(std::wcstoul(argv[4], nullptr, 10)) : 1080;
    CoInitialize(nullptr);
    const char* names[] = {"center", "tile", "stretch", "fit", "fill"};
    for (int position = 0; position <= 4; ++position) {
        double best = 1e12;
        for (int round = 0; round < 3; ++round) {
            const auto start = std::chrono::steady_clock::now();
            if (!zarvo::Win32WallpaperBitmap::Write(argv[1], position, {width, height, RGB(0, 0, 0)}, argv[2])) {
                std::printf("%s: failed\n", names[position]);
                return 1;
            }
            best = std::min(
                best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::printf("%s: %.0f ms\n", names[position], best);
    }
    CoUninitialize();
    return 0;
}

#pragma once

#include "common/ScreenLayout.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Declared by the SDK only for a Windows 8 target; the program's own is older.
struct IDesktopWallpaper;

namespace zarvo {

// The shell's own object for a picture on each monitor, from Windows 8 on.
// Its monitors are matched with the screens by their rectangles, and failing
// that by the monitors the screen's display adapter drives: a program that is
// not DPI aware is told scaled rectangles. COM must be open on the calling
// thread.
class Win32DesktopWallpaper {
public:
    enum class Result {
        Set,
        Refused,
        Unmatched, // a screen has no monitor of the shell's; nothing was set
    };

    Win32DesktopWallpaper();
    ~Win32DesktopWallpaper();
    Win32DesktopWallpaper(const Win32DesktopWallpaper&) = delete;
    Win32DesktopWallpaper& operator=(const Win32DesktopWallpaper&) = delete;

    // False where the shell has no such object (Windows 7, Wine).
    bool Exists() const { return wallpaper_ != nullptr; }

    // pictures[i] on the monitors that show screens[i]; one position for all
    // of them, as the shell keeps one (0 to 4; others centre).
    Result SetEach(const std::vector<ScreenArea>& screens, const std::vector<std::wstring>& pictures, int position);
    // Where the monitors show different pictures: the one on the monitor of
    // screen, and the position. False where they all show one (or it cannot
    // be told): the system wallpaper then tells it.
    bool ShownOn(const ScreenArea& screen, std::wstring* picture, std::uint32_t* position);
    // Puts the picture on every monitor if they still show different ones
    // after the system wallpaper was set.
    void ShowEverywhere(const std::wstring& picture);

private:
    // Each attached monitor of the shell's with the index of the screen it
    // shows; a monitor of none is left out.
    std::vector<std::pair<std::wstring, std::size_t>> Match(const std::vector<ScreenArea>& screens);
    // True where the monitors show different pictures.
    bool Differ();

    IDesktopWallpaper* wallpaper_ = nullptr;
};

} // namespace zarvo

#pragma once

#include "platform/Desktop.h"

namespace zarvo {

// The shell's Active Desktop object; where it is not implemented (Wine), the
// system wallpaper parameter with the style values of Control Panel\Desktop.
// That shell paints only BMP files, centred or tiled, so other pictures and
// the other positions reach it as a BMP made for the screen, kept in the
// program's data folder; the wallpaper is still reported as the picture and
// position that were set. Each call opens COM for its own thread, so any
// thread may call.
//
// A picture for each monitor goes through the shell's per-monitor object
// where it has one (Windows 8 on); elsewhere the monitors' pictures are
// composed into one of the whole virtual screen, spanned over the monitors
// where the shell knows the span style and tiled from a corner where it does
// not. It is reported as the first picture set.
class Win32Desktop : public Desktop {
public:
    bool SetWallpaper(const std::filesystem::path& image, int position) override;
    // The monitors, by their device names (\\.\DISPLAY1).
    std::vector<ScreenArea> Screens() override;
    SetOutcome ApplyEach(const std::vector<std::filesystem::path>& images, int position) override;
    bool GetWallpaper(WString* path, std::uint32_t* style) override;
    // The shell knows fit and fill from the version class 3 on.
    bool KnowsFitAndFill() override;
};

} // namespace zarvo

#pragma once

#include "common/ScreenLayout.h"

#include <string>
#include <vector>

using Display = struct _XDisplay;

namespace zarvo {

// The monitors of an X display in root-window coordinates, in the order
// they take pictures: RandR's monitors, or Xinerama's heads where RandR
// sees one monitor only (a nested server, an old driver); the whole root
// window when neither tells more.
std::vector<ScreenArea> X11Screens(Display* display);
// The same on a connection of its own to the display (empty name: $DISPLAY);
// none when it cannot be reached.
std::vector<ScreenArea> X11ScreensOf(const std::string& displayName);

} // namespace zarvo

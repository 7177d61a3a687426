#pragma once

#include "common/ScreenLayout.h"

#include <vector>

using Display = struct _XDisplay;

namespace zarvo {

// The monitors of an X display in root-window coordinates, in the order
// they take pictures: RandR's monitors, or Xinerama's heads where RandR
// sees one monitor only (a nested server, an old driver); the whole root
// window when neither tells more.
std::vector<ScreenArea> X11Screens(Display* display);

} // namespace zarvo

#pragma once

#include <xcb/xcb.h>

namespace zarvo {

// The application's own connection to the X display; null when the windows
// are not on one (Wayland, offscreen), even where the platform answers for
// X11 without a connection.
xcb_connection_t* QtXcbConnection();

} // namespace zarvo

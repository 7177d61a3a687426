#pragma once

namespace zarvo {

// A repaint of a shown window, the countdown's once a second among them,
// should cost the program one wake-up and no wait for the X server.

// Before the application is made: the windows' pictures go to the server
// through the socket rather than shared memory, with which every repaint
// waits for the server's answer.
void PrepareQuietRepaints();

// Once the application is made: the socket to the X server takes a repaint of
// a large control whole, so the program never sleeps until the server has
// read one before it may write the next request. Nothing on other platforms.
void WidenDisplaySocket();

} // namespace zarvo

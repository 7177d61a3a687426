#pragma once

#include <atomic>

namespace zarvo {

// Makes Xlib safe for the program's threads and keeps its protocol errors
// from ending the process (Xlib's own handler exits); once per process.
void PrepareXlib();
// Set by every protocol error since it was last cleared.
std::atomic<bool>& XErrorSeen();

} // namespace zarvo

/*
 * Once per process, turns on Xlib's thread support and installs a handler that records each
 * protocol error in a shared flag instead of exiting.
 */
#include "platform/linux/desktops/XlibSetup.h"

#include <X11/Xlib.h>

#include <mutex>

namespace zarvo {

namespace {

int RecordXError(Display*, XErrorEvent*) {
    XErrorSeen() = true;
    return 0;
}

} // namespace

std::atomic<bool>& XErrorSeen() {
    static std::atomic<bool> seen{false};
    return seen;
}

void PrepareXlib() {
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(RecordXError);
    });
}

} // namespace zarvo

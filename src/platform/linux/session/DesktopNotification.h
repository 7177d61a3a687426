#pragma once

#include <string>

namespace zarvo {

// A notification shown by the desktop's notification service on the session
// bus, for a program that has no window to say it in.
class DesktopNotification {
public:
    // Waits for the service's answer, a few seconds at most. False when no
    // service runs (none is started for it) or it did not take the
    // notification. applicationId names the desktop entry, and its icon.
    static bool Send(const std::string& applicationId, const std::string& summary, const std::string& body);
};

} // namespace zarvo

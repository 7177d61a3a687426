#include "ui/OsVersionClass.h"

#include "platform/SystemInfo.h"

namespace zarvo {

int OsVersionClass(SystemInfo& system) {
    const int major = system.OsMajorVersion();
    if (major <= 0) {
        return 0;
    }
    if (major == 4) {
        return 1;
    }
    if (major < 4 || major == 5) {
        return 2;
    }
    return major == 6 ? 3 : 4;
}

} // namespace zarvo

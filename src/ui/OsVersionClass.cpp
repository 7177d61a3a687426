/*
 * Maps a Windows major version to the age class described in its header.
 */
#include "ui/OsVersionClass.h"

namespace zarvo {

int OsVersionClass(int major) {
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

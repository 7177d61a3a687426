#pragma once

namespace zarvo {

class SystemInfo;

// The system's age as the main dialog sees it: 0 unknown, 1 for major version
// 4, 2 below 4 or for 5, 3 for 6, 4 from 7 on. From 3 on the desktop knows the
// positions Fit and Fill.
int OsVersionClass(SystemInfo& system);

} // namespace zarvo

#pragma once

namespace zarvo {

// The age of a Windows system by its major version (0 when unknown): 0
// unknown, 1 for 4, 2 below 4 or for 5, 3 for 6, 4 from 7 on. From 3 on its
// shell knows the positions fit and fill.
int OsVersionClass(int major);

} // namespace zarvo

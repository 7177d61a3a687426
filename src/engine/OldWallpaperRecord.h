#pragma once

#include "common/Text.h"

#include <cstdint>

namespace zarvo {

// The wallpaper in place when the main dialog was made, kept so that it can be
// put back when the change stops or the program ends.
struct OldWallpaperRecord {
    bool WallpaperRestored = true;
    bool UserIsAdmin = false;
    WString OldWallpaperPath;
    // The saved copy of the old file; equal to OldWallpaperPath when no copy
    // was made (administrator, no wallpaper, or the old file is itself at the
    // copy's name).
    WString SavedCopyPath;
    std::uint32_t OldWallpaperStyle = 0;
    // The desktop keeps the whole state itself (Linux); the fields above are
    // then unused.
    bool KeptByDesktop = false;
};

} // namespace zarvo

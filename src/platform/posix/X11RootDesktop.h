#pragma once

#include "platform/Desktop.h"
#include "platform/posix/WallpaperStateFile.h"

#include <compare>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace zarvo {

// Any X11 screen: we draw the picture into a pixmap of our own, make it the
// root window's background and leave it behind when we exit, the way other
// programs find it through _XROOTPMAP_ID and ESETROOT_PMAP_ID.
class X11RootDesktop : public Desktop {
public:
    // displayName empty: $DISPLAY.
    X11RootDesktop(std::string displayName, WallpaperStateFile state);

    bool SetWallpaper(const std::filesystem::path& image, int position) override;
    bool GetWallpaper(WString* path, std::uint32_t* style) override;

private:
    // A picture that could not be shown, as it was then, on a screen of that
    // size: the same file is not decoded again at every change, but a file
    // written anew, or a screen of another size, is given its chance.
    struct FileStamp {
        std::filesystem::path path;
        std::uintmax_t size;
        std::filesystem::file_time_type written;
        int screenWidth;
        int screenHeight;

        auto operator<=>(const FileStamp&) const = default;
    };
    static std::optional<FileStamp> StampOf(const std::filesystem::path& image, int screenWidth, int screenHeight);
    bool FailedBefore(const std::optional<FileStamp>& stamp);
    void RememberFailure(const std::optional<FileStamp>& stamp);

    std::string displayName_;
    WallpaperStateFile state_;
    // Called from the interface thread and the workers alike.
    std::mutex failedMutex_;
    std::set<FileStamp> failed_;
};

} // namespace zarvo

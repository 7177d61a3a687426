#pragma once

#include "platform/linux/desktops/SnapshotBackEnd.h"
#include "platform/linux/desktops/WallpaperStateFile.h"
#include "platform/linux/images/RgbImage.h"

#include <compare>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zarvo {

// Any X11 screen: we draw the picture into a pixmap of our own, make it the
// root window's background and leave it behind when we exit, the way other
// programs find it through _XROOTPMAP_ID and ESETROOT_PMAP_ID.
class X11RootDesktop : public SnapshotBackEnd {
public:
    // displayName empty: $DISPLAY.
    X11RootDesktop(std::string displayName, WallpaperStateFile state);
    // Handed over before any thread uses it (to the back end that falls back
    // on it); what failed before goes along, the lock stays behind.
    X11RootDesktop(X11RootDesktop&& other) noexcept
        : displayName_(std::move(other.displayName_)), state_(std::move(other.state_)),
          failed_(std::move(other.failed_)) {}

    SetOutcome Apply(const std::filesystem::path& image, int position) override;
    std::vector<ScreenArea> Screens() override;
    // One root picture composed of each monitor's own.
    SetOutcome ApplyEach(const std::vector<std::filesystem::path>& images, int position) override;
    bool GetWallpaper(WString* path, std::uint32_t* style) override;

    std::string Name() const override { return "x11-root"; }
    bool DecodesPictures() const override { return true; }
    // The root picture's pixels, saved as a bitmap file; or that there is none.
    std::optional<std::string> Capture(const std::filesystem::path& folder) override;
    // The root pixmap's id and a checksum of its pixels.
    std::optional<std::string> Mark() override;
    bool Put(std::string_view state, const std::filesystem::path& folder) override;

    static constexpr const char* kRootFileName = "root.bmp";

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
    // Shows a screen-sized canvas as the root picture; nothing shows none.
    bool Show(const RgbImage* canvas);

    std::string displayName_;
    WallpaperStateFile state_;
    // Called from the interface thread and the workers alike.
    std::mutex failedMutex_;
    std::set<FileStamp> failed_;
};

} // namespace zarvo

#pragma once

#include "platform/linux/desktops/SnapshotBackEnd.h"
#include "platform/linux/desktops/WallpaperStateFile.h"
#include "platform/linux/images/RgbImage.h"

#include <compare>
#include <cstdint>
#include <filesystem>
#include <memory>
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
    // The root picture composed ahead; shown while the monitors and each
    // file are as they were.
    std::shared_ptr<PreparedPictures> Prepare(const std::vector<std::filesystem::path>& images, int position) override;
    std::optional<SetOutcome> ShowPrepared(const PreparedPictures& prepared) override;
    bool GetWallpaper(WString* path, std::uint32_t* style) override;

    std::string Name() const override { return "x11-root"; }

    // The root window's size and its monitors.
    struct Layout {
        int width = 0;
        int height = 0;
        std::vector<ScreenArea> screens;
        bool operator==(const Layout&) const = default;
    };
    // Nothing without a display.
    std::optional<Layout> CurrentLayout() const;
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
    // The root picture for the images on that layout: each monitor its own
    // (one over the whole root where there is a single monitor), or with
    // eachScreen false the first over the whole root. Nothing when one cannot
    // be read, whose failure is then remembered.
    std::optional<RgbImage> Compose(const std::vector<std::filesystem::path>& images, int position,
                                    const Layout& layout, bool eachScreen);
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

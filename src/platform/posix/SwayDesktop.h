#pragma once

#include "platform/posix/SnapshotBackEnd.h"
#include "platform/posix/WallpaperStateFile.h"

#include <string>

namespace zarvo {

// sway: "output * bg FILE MODE" through swaymsg. sway cannot be asked for the
// background afterwards, so we remember it in our state file.
class SwayDesktop : public SnapshotBackEnd {
public:
    // linkDirectory holds a link with a plain name for pictures whose own
    // path sway's command parser or its word expansion would misread.
    SwayDesktop(WallpaperStateFile state, std::filesystem::path linkDirectory);

    SetOutcome Apply(const std::filesystem::path& image, int position) override;
    bool GetWallpaper(WString* path, std::uint32_t* style) override;

    std::string Name() const override { return "sway"; }
    std::optional<std::string> Capture(const std::filesystem::path& folder) override;
    bool Put(std::string_view state) override;

    static std::string ModeOf(int position);
    // Only characters that mean nothing to sway's parser and to word expansion.
    static bool IsPlainPath(std::string_view path);

private:
    WallpaperStateFile state_;
    std::filesystem::path linkDirectory_;
};

} // namespace zarvo

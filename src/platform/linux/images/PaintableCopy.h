#pragma once

#include "common/ScreenLayout.h"

#include "platform/linux/images/RgbImage.h"
#include <cstdint>

#include <filesystem>
#include <optional>
#include <vector>

namespace zarvo {

// Desktops that read the picture file themselves (GNOME and its family, XFCE,
// Plasma, sway, pcmanfm) all paint BMP, JPEG and PNG, but not every one reads
// WebP or AVIF, and none turns a photo by the orientation its camera wrote.
// Such a picture is handed over as an upright PNG copy in the program's
// private folder. Two names take turns, so that the desktop always sees a new
// name for a new picture and the copy on show is never rewritten under it.
class PaintableCopy {
public:
    explicit PaintableCopy(std::filesystem::path folder) : folder_(std::move(folder)) {}

    struct Handed {
        // The picture itself, or a fresh copy of it; empty when neither can be handed over.
        std::filesystem::path file;
        // Set when it is for want of a picture that decodes, not of a place for the copy.
        bool unreadable = false;
    };
    // slot: which screen's picture it is; each screen's copies take turns
    // apart from the others'.
    Handed For(const std::filesystem::path& image, std::size_t slot = 0);
    // One picture of the whole layout (LayoutCanvas) for a desktop that
    // spans one picture over every screen; always a fresh copy.
    Handed ForLayout(const std::vector<std::filesystem::path>& images, const std::vector<ScreenArea>& screens,
                     int position);
    // Removes the copies, once the desktop shows none of them any more.
    void Forget();

    // At most this many pixels: a larger picture's copy is scaled down to it,
    // which keeps twice a 4K screen's worth of detail. With the decoder's own
    // memory bounded by as much again, a copy costs no more than four 4K
    // screens of pixels beside the file, whatever size the file claims.
    static constexpr std::int64_t kMaxPixels = std::int64_t{3840} * 2160 * 2;

private:
    // Writes the picture as the next of the two names of a slot.
    Handed Keep(const RgbImage& picture, std::size_t slot);
    std::filesystem::path NameOf(std::size_t slot, int turn) const;

    std::filesystem::path folder_;
    // The turn of each slot, the layout's last.
    std::vector<int> turns_;
};

} // namespace zarvo

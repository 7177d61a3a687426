/*
 * Hands a desktop a picture file it can paint. An unknown format, or a BMP, JPEG or PNG with
 * orientation 1, is handed back as it is; any other picture is decoded, scaled to the pixel bound,
 * encoded as PNG and written atomically into the private folder. For and ForLayout decode, then
 * Keep flips the slot's entry in turns_ and writes under the name NameOf gives that turn. Forget
 * deletes every copy it finds by name prefix.
 */
#include "platform/linux/images/PaintableCopy.h"

#include "platform/linux/images/ImageLoader.h"
#include "platform/linux/images/LayoutCanvas.h"
#include "platform/linux/images/PngEncoder.h"
#include "platform/linux/session/StateFolder.h"
#include "platform/linux/settings/AtomicFile.h"

#include <cmath>

namespace zarvo {

namespace {

// Indexed by a slot's turn. Keep flips the turn before naming, so a slot's first copy ends in "b".
constexpr const char* kTurns[] = {"a", "b"};
// A screen's copies are "shown-picture-a.png" for the first, "shown-picture-2-a.png" for the second...
constexpr char kPrefix[] = "shown-picture-";
// A slot value set apart for the layout picture: NameOf gives it its own prefix, and Keep stores
// its turn at index 0, with screen slot n at index n + 1.
constexpr std::size_t kLayoutSlot = 1000;

// The whole picture, scaled down to the bound when larger.
DecodePlan WholePicture() {
    // Takes the whole picture. For example, 7680x4320 is 33,177,600 pixels, over the bound of
    // 16,588,800, so the scale is sqrt(0.5) and the output is 5430x3054; max(1, ...) keeps a very
    // thin picture at least one pixel across.
    return {[](int width, int height) -> std::optional<PictureRegion> {
                PictureRegion region{0, 0, width, height, width, height};
                const double pixels = double(width) * double(height);
                if (pixels > double(PaintableCopy::kMaxPixels)) {
                    const double scale = std::sqrt(double(PaintableCopy::kMaxPixels) / pixels);
                    region.outWidth = std::max(1, static_cast<int>(width * scale));
                    region.outHeight = std::max(1, static_cast<int>(height * scale));
                }
                return region;
            },
            static_cast<std::size_t>(PaintableCopy::kMaxPixels) * 4, ImageLoader::kMaxWholePixels};
}

} // namespace

std::filesystem::path PaintableCopy::NameOf(std::size_t slot, int turn) const {
    std::string name = kPrefix;
    // Slot 0 gives "shown-picture-a.png" or "-b.png", and slot 2 with turn 0 gives
    // "shown-picture-3-a.png".
    if (slot == kLayoutSlot) {
        name = "shown-layout-";
    } else if (slot > 0) {
        name += std::to_string(slot + 1) + "-";
    }
    return folder_ / (name + kTurns[turn] + ".png");
}

PaintableCopy::Handed PaintableCopy::Keep(const RgbImage& picture, std::size_t slot) {
    const auto file = PngEncoder::Encode(picture);
    // Encoding comes first, so no folder is created for a picture that does not encode; these
    // failures leave unreadable unset.
    if (!file || folder_.empty() || !StateFolder::Prepare(folder_)) {
        return {};
    }
    const std::size_t index = slot == kLayoutSlot ? 0 : slot + 1;
    if (turns_.size() <= index) {
        turns_.resize(index + 1, 0);
    }
    // The new name differs from the one last handed out for this slot, so the file on show is
    // never overwritten.
    turns_[index] = 1 - turns_[index];
    const std::filesystem::path target = NameOf(slot, turns_[index]);
    // A nonzero result means the write failed.
    if (AtomicFile::Replace(target, *file, 0600, FolderRule::Private) != 0) {
        return {};
    }
    return {target};
}

PaintableCopy::Handed PaintableCopy::ForLayout(const std::vector<std::filesystem::path>& images,
                                               const std::vector<ScreenArea>& screens, int position) {
    const auto canvas = LayoutCanvas::Make(images, screens, BoundsOf(screens), position);
    if (!canvas) {
        // A layout that cannot be drawn counts as unreadable, not as a missing place for the copy.
        return {{}, true};
    }
    return Keep(*canvas, kLayoutSlot);
}

PaintableCopy::Handed PaintableCopy::For(const std::filesystem::path& image, std::size_t slot) {
    const PictureKind kind = ImageLoader::Describe(image);
    const bool painted =
        kind.format == PictureKind::Bmp || kind.format == PictureKind::Jpeg || kind.format == PictureKind::Png;
    if (kind.format == PictureKind::Unknown || (painted && kind.orientation == 1)) {
        // What the program cannot read either is left to the desktop: it may
        // yet know the format, and says so when it does not.
        return {image};
    }
    const auto picture = ImageLoader::Load(image, WholePicture());
    if (!picture) {
        // A failed decode sets unreadable.
        return {{}, true};
    }
    return Keep(*picture, slot);
}

void PaintableCopy::Forget() {
    if (folder_.empty()) {
        return;
    }
    std::vector<std::filesystem::path> copies;
    std::error_code error;
    // If the folder cannot be opened, the error code is set and the loop sees no entries.
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        const std::string name = entry.path().filename().native();
        // The matches are collected first and removed only after the scan ends, so the directory
        // is not changed while it is being iterated.
        if ((name.starts_with(kPrefix) || name.starts_with("shown-layout-")) && name.ends_with(".png")) {
            copies.push_back(entry.path());
        }
    }
    for (const auto& copy : copies) {
        AtomicFile::Remove(copy);
    }
}

} // namespace zarvo

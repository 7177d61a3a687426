#include "platform/linux/images/PaintableCopy.h"

#include "platform/linux/images/ImageLoader.h"
#include "platform/linux/images/PngEncoder.h"
#include "platform/linux/session/StateFolder.h"
#include "platform/linux/settings/AtomicFile.h"

#include <cmath>

namespace zarvo {

namespace {

constexpr const char* kNames[] = {"shown-picture-a.png", "shown-picture-b.png"};

// The whole picture, scaled down to the bound when larger.
DecodePlan WholePicture() {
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

PaintableCopy::Handed PaintableCopy::For(const std::filesystem::path& image) {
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
        return {{}, true};
    }
    const auto file = PngEncoder::Encode(*picture);
    if (!file || folder_.empty() || !StateFolder::Prepare(folder_)) {
        return {};
    }
    turn_ = 1 - turn_;
    const std::filesystem::path target = folder_ / kNames[turn_];
    if (AtomicFile::Replace(target, *file, 0600, FolderRule::Private) != 0) {
        return {};
    }
    return {target};
}

void PaintableCopy::Forget() {
    if (folder_.empty()) {
        return;
    }
    for (const char* name : kNames) {
        AtomicFile::Remove(folder_ / name);
    }
}

} // namespace zarvo

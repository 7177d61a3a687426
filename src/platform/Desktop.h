#pragma once

#include "common/ScreenLayout.h"
#include "common/Text.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace zarvo {

// How a change of the wallpaper went, with the cause when it did not.
enum class SetOutcome {
    Set,
    Refused,    // the desktop would not take it (a policy, a setting it cannot write)
    Unreadable, // the picture cannot be decoded
    NoDesktop,  // no way to set the wallpaper is known here at all
};

enum class RestoreOutcome {
    Restored,
    NothingRecorded, // no state was recorded at start
    Refused,
};

// The work of a change done before its time, kept by the desktop that did it.
class PreparedPictures {
public:
    virtual ~PreparedPictures() = default;
};

// The desktop's wallpaper. Positions are 0 center, 1 tile, 2 stretch, 3 fit,
// 4 fill; a back end that takes the same numbers gets any other value as it is,
// the others show it centred.
class Desktop {
public:
    virtual ~Desktop() = default;

    // False when the desktop did not take the image (no desktop, a policy, a
    // file it cannot use).
    virtual bool SetWallpaper(const std::filesystem::path& image, int position) = 0;
    // The same, telling why not.
    virtual SetOutcome Apply(const std::filesystem::path& image, int position) {
        return SetWallpaper(image, position) ? SetOutcome::Set : SetOutcome::Refused;
    }
    // The screens that can each show a picture of their own, in the order
    // they take pictures (OrderScreens); empty where the desktop shows one
    // picture over all of them or cannot tell its screens.
    virtual std::vector<ScreenArea> Screens() { return {}; }
    // A picture for each screen, in the order Screens() gives them, each laid
    // out at the position on its own screen. Screens come and go: a layout
    // with more screens than images takes the images again from the first.
    virtual SetOutcome ApplyEach(const std::vector<std::filesystem::path>& images, int position) {
        return images.empty() ? SetOutcome::Refused : Apply(images.front(), position);
    }
    // The work of a change done ahead of its turn, on any thread: the
    // pictures read, decoded and laid out for the screens as they are now.
    // Null where the desktop reads the files itself, or when a picture
    // cannot be read (its turn then fails as it would have anyway).
    virtual std::shared_ptr<PreparedPictures> Prepare(const std::vector<std::filesystem::path>& /*images*/,
                                                      int /*position*/) {
        return nullptr;
    }
    // Shows what was prepared when it still holds: the same screens, each
    // file as it was read. Nothing when it does not: the caller then applies
    // the pictures as usual.
    virtual std::optional<SetOutcome> ShowPrepared(const PreparedPictures& /*prepared*/) { return std::nullopt; }
    // Whether this desktop lays a picture out by the positions 3 fit and 4
    // fill; without them only center, tile and stretch are offered.
    virtual bool KnowsFitAndFill() { return true; }
    // The wallpaper file and its position as the desktop reports them. False
    // when they cannot be read; *style is then left as it was.
    virtual bool GetWallpaper(WString* path, std::uint32_t* style) = 0;

    // Desktops whose wallpaper is more than a path and a style keep the whole
    // state they will change themselves, durably, so that it survives the
    // process. False when this desktop does not: the caller then keeps the
    // path and style. keepCopy also keeps a private copy of the picture file.
    virtual bool RecordState(bool /*keepCopy*/) { return false; }
    // Puts the recorded state back exactly, changing nothing else.
    virtual RestoreOutcome RestoreState() { return RestoreOutcome::NothingRecorded; }
    // At exit: lets go of the recorded state unless the desktop still shows
    // this program's picture (then the next start still needs it).
    virtual void ReleaseState() {}
};

// Implemented once per OS folder; on Linux it picks the back end of the desktop in use.
std::unique_ptr<Desktop> CreateDesktop();

} // namespace zarvo

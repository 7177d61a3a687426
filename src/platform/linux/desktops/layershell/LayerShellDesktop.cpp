/*
 * Shows the program's picture on each output through LayerBackground, and hands it to and from a
 * separate keeper process between runs. On construction, a keeper left by an earlier run is found
 * by its record. Its picture is shown by this process first, and the keeper is ended only after
 * that. On destruction, a picture still up is handed to a new keeper. Every public method takes
 * mutex_. shown_ holds the last picture this process showed successfully. The only snapshot state
 * is kUnderneath, and putting it back removes our surfaces and any keeper.
 */
#include "platform/linux/desktops/layershell/LayerShellDesktop.h"

#include "common/PathText.h"
#include "platform/linux/desktops/layershell/LayerKeeper.h"
#include "platform/linux/images/ScreenCanvas.h"

namespace zarvo {

namespace {

// The whole state we could change: whether our surfaces are up. What the
// user's own client draws underneath is never ours to read or write.
constexpr char kUnderneath[] = "underneath";

} // namespace

LayerShellDesktop::LayerShellDesktop(std::string display, std::filesystem::path stateFolder,
                                     std::filesystem::path keeper)
    : background_(std::move(display)), stateFolder_(std::move(stateFolder)), keeper_(std::move(keeper)) {
    TakeOver();
}

LayerShellDesktop::~LayerShellDesktop() {
    const std::lock_guard lock(mutex_);
    // shown_ is not cleared when the surfaces go away without Put, so Showing() confirms they are
    // still up before a keeper is started.
    if (shown_ && background_.Showing()) {
        LayerKeeper::Start(keeper_, shown_->image, shown_->position);
    }
}

void LayerShellDesktop::TakeOver() {
    const auto keeper = LayerKeeper::Running(stateFolder_);
    if (!keeper) {
        return;
    }
    const std::lock_guard lock(mutex_);
    // Ours up first, then the keeper's away: the picture never leaves the screen.
    if (Show({keeper->image, keeper->position}) == SetOutcome::Set) {
        // When showing fails, the keeper is left running, so its picture stays on screen.
        LayerKeeper::End(*keeper);
    }
}

SetOutcome LayerShellDesktop::Show(const Shown& shown) {
    const auto result = background_.Show(
        [shown](int width, int height) { return ScreenCanvas::Make(shown.image, shown.position, width, height); });
    // Only Shown updates shown_; after any failure shown_ still names the previous picture.
    switch (result) {
    case LayerBackground::Result::Shown:
        shown_ = shown;
        return SetOutcome::Set;
    case LayerBackground::Result::Unreadable:
        return SetOutcome::Unreadable;
    case LayerBackground::Result::NoLayerShell:
    case LayerBackground::Result::Refused:
        break;
    }
    // NoLayerShell and Refused both end here as NoDesktop.
    return SetOutcome::NoDesktop;
}

SetOutcome LayerShellDesktop::Apply(const std::filesystem::path& image, int position) {
    std::error_code error;
    // Made absolute so that a keeper or a later run, with another working directory, still finds
    // the file.
    const Shown shown{std::filesystem::absolute(image, error), position};
    const std::lock_guard lock(mutex_);
    return Show(shown);
}

bool LayerShellDesktop::GetWallpaper(WString* path, std::uint32_t* style) {
    const std::lock_guard lock(mutex_);
    std::optional<Shown> shown = shown_;
    if (!shown) {
        // When this process shows nothing, a running keeper's picture is what the screen shows.
        if (const auto keeper = LayerKeeper::Running(stateFolder_)) {
            shown = Shown{keeper->image, keeper->position};
        }
    }
    if (!shown) {
        return false;
    }
    *path = PathToText(shown->image);
    *style = static_cast<std::uint32_t>(shown->position);
    return true;
}

std::optional<std::string> LayerShellDesktop::Capture(const std::filesystem::path&) {
    const std::lock_guard lock(mutex_);
    // The snapshot never holds the user's background, so Capture only reports whether a layer
    // shell is there to go back to.
    if (!background_.Available()) {
        return std::nullopt;
    }
    return std::string(kUnderneath);
}

std::optional<std::string> LayerShellDesktop::Mark() {
    const std::lock_guard lock(mutex_);
    if (shown_ && background_.Showing()) {
        // Gives "shown <position> <path>", such as "shown 3 /pics/a.png".
        return "shown " + std::to_string(shown_->position) + " " + shown_->image.native();
    }
    if (const auto keeper = LayerKeeper::Running(stateFolder_)) {
        return "shown " + std::to_string(keeper->position) + " " + keeper->image.native();
    }
    return std::string(kUnderneath);
}

bool LayerShellDesktop::Put(std::string_view state, const std::filesystem::path&) {
    if (state != kUnderneath) {
        return false;
    }
    const std::lock_guard lock(mutex_);
    // Our surfaces go first, then the keeper's, so that neither is left up after putting back.
    background_.Hide();
    shown_.reset();
    if (const auto keeper = LayerKeeper::Running(stateFolder_)) {
        LayerKeeper::End(*keeper);
    }
    return true;
}

} // namespace zarvo

#include "host/RecordingDesktop.h"

#include "common/PathText.h"

namespace zarvo::test {

bool RecordingDesktop::SetWallpaper(const std::filesystem::path& image, int position) {
    std::unique_lock lock(mutex_);
    ++waiting_;
    door_.wait(lock, [this] { return !closed_; });
    --waiting_;
    if (refusing_) {
        return false;
    }
    changes_.push_back(Change{image, position});
    return true;
}

SetOutcome RecordingDesktop::ApplyEach(const std::vector<std::filesystem::path>& images, int position) {
    std::unique_lock lock(mutex_);
    ++waiting_;
    door_.wait(lock, [this] { return !closed_; });
    --waiting_;
    if (refusing_ || images.empty()) {
        return SetOutcome::Refused;
    }
    changes_.push_back(Change{images.front(), position, images});
    return SetOutcome::Set;
}

std::vector<ScreenArea> RecordingDesktop::Screens() {
    std::lock_guard lock(mutex_);
    return screens_;
}

void RecordingDesktop::SetScreens(std::vector<ScreenArea> screens) {
    std::lock_guard lock(mutex_);
    screens_ = std::move(screens);
}

bool RecordingDesktop::GetWallpaper(WString* path, std::uint32_t* style) {
    std::lock_guard lock(mutex_);
    if (changes_.empty()) {
        return false;
    }
    *path = PathToText(changes_.back().image);
    *style = static_cast<std::uint32_t>(changes_.back().position);
    return true;
}

std::vector<RecordingDesktop::Change> RecordingDesktop::Changes() const {
    std::lock_guard lock(mutex_);
    return changes_;
}

std::size_t RecordingDesktop::ChangeCount() const {
    std::lock_guard lock(mutex_);
    return changes_.size();
}

void RecordingDesktop::SetRefusing(bool refusing) {
    std::lock_guard lock(mutex_);
    refusing_ = refusing;
}

bool RecordingDesktop::KnowsFitAndFill() {
    std::lock_guard lock(mutex_);
    return fitAndFill_;
}

void RecordingDesktop::SetFitAndFill(bool known) {
    std::lock_guard lock(mutex_);
    fitAndFill_ = known;
}

void RecordingDesktop::CloseDoor() {
    std::lock_guard lock(mutex_);
    closed_ = true;
}

void RecordingDesktop::OpenDoor() {
    {
        std::lock_guard lock(mutex_);
        closed_ = false;
    }
    door_.notify_all();
}

std::size_t RecordingDesktop::Waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

} // namespace zarvo::test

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

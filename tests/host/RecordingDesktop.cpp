/*
 * Records wallpapers instead of showing them, keeping all state under one mutex. SetWallpaper and
 * ApplyEach first wait at the door, a condition variable held shut by closed_, and count
 * themselves in waiting_ while they wait, so a test can see that a worker is stopped there; after
 * that they honour refusing_. Prepare and ShowPrepared do not wait at the door: Prepare records
 * into preparations_ and hands out an object that counts itself in held_, and ShowPrepared moves
 * that object's change into changes_. GetWallpaper reports the last change recorded.
 */
#include "host/RecordingDesktop.h"

#include "common/PathText.h"

namespace zarvo::test {

// The wait gives up the lock while blocked, so waiting_ counted around it, under the lock, is
// exactly what Waiting() sees as held callers.
bool RecordingDesktop::SetWallpaper(const std::filesystem::path& image, int position) {
    std::unique_lock lock(mutex_);
    ++waiting_;
    door_.wait(lock, [this] { return !closed_; });
    --waiting_;
    // Refusal is checked only after the door, so a refused call is still held while the door is
    // closed, and it records nothing.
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
    // An empty list is refused too, since front() needs an element.
    if (refusing_ || images.empty()) {
        return SetOutcome::Refused;
    }
    changes_.push_back(Change{images.front(), position, images});
    return SetOutcome::Set;
}

namespace {

// Counts itself among the held while it lives.
struct RecordedPreparation : PreparedPictures {
    // The counter is shared through a shared_ptr, so it stays alive even if this object outlives
    // the desktop.
    RecordedPreparation(RecordingDesktop::Change prepared, std::shared_ptr<std::atomic<long>> held)
        : change(std::move(prepared)), count(std::move(held)) {
        ++*count;
    }
    ~RecordedPreparation() override { --*count; }
    RecordingDesktop::Change change;
    std::shared_ptr<std::atomic<long>> count;
};

} // namespace

std::shared_ptr<PreparedPictures> RecordingDesktop::Prepare(const std::vector<std::filesystem::path>& images,
                                                            int position) {
    std::lock_guard lock(mutex_);
    // Refusal is not checked here; a refusing desktop still prepares, and ShowPrepared turns it
    // away.
    if (!preparing_ || images.empty()) {
        return nullptr;
    }
    // The list is kept only for several pictures: {a} gives image a and no images, {a, b} gives
    // image a and images {a, b}.
    Change change{images.front(), position, images.size() > 1 ? images : std::vector<std::filesystem::path>{}, true};
    preparations_.push_back(change);
    return std::make_shared<RecordedPreparation>(std::move(change), held_);
}

std::optional<SetOutcome> RecordingDesktop::ShowPrepared(const PreparedPictures& prepared) {
    // Any PreparedPictures that did not come from Prepare casts to null and answers nullopt, as
    // refusal does.
    const auto* recorded = dynamic_cast<const RecordedPreparation*>(&prepared);
    std::lock_guard lock(mutex_);
    if (recorded == nullptr || refusing_) {
        return std::nullopt;
    }
    changes_.push_back(recorded->change);
    return SetOutcome::Set;
}

void RecordingDesktop::SetPreparing(bool preparing) {
    std::lock_guard lock(mutex_);
    preparing_ = preparing;
}

std::vector<RecordingDesktop::Change> RecordingDesktop::Preparations() const {
    std::lock_guard lock(mutex_);
    return preparations_;
}

// No lock is needed, since the counter is atomic.
long RecordingDesktop::PreparedHeld() const {
    return held_->load();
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
    // Reports false until a change is recorded; after that, the newest change wins.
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

// No notify is needed here: callers already past the wait go on, and only later callers are held.
void RecordingDesktop::CloseDoor() {
    std::lock_guard lock(mutex_);
    closed_ = true;
}

void RecordingDesktop::OpenDoor() {
    {
        std::lock_guard lock(mutex_);
        closed_ = false;
    }
    // Notified after the lock is released; each waiter checks closed_ again before it goes on.
    door_.notify_all();
}

std::size_t RecordingDesktop::Waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

} // namespace zarvo::test

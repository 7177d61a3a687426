#pragma once

#include "platform/Desktop.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace zarvo::test {

// A desktop that keeps the wallpapers it is given instead of showing them.
// It can refuse them, and it can hold every caller at the door until the
// test opens it, to stop a worker at a known point.
class RecordingDesktop : public Desktop {
public:
    struct Change {
        std::filesystem::path image;
        int position;
        // A picture for each screen: all of them, image being the first.
        std::vector<std::filesystem::path> images = {};
        // Shown as it was prepared ahead.
        bool prepared = false;
    };

    bool SetWallpaper(const std::filesystem::path& image, int position) override;
    std::vector<ScreenArea> Screens() override;
    SetOutcome ApplyEach(const std::vector<std::filesystem::path>& images, int position) override;
    // The screens it answers; none until told, as a desktop of one picture.
    void SetScreens(std::vector<ScreenArea> screens);

    // Preparing ahead, once asked to (until then, a desktop that gains nothing by it).
    std::shared_ptr<PreparedPictures> Prepare(const std::vector<std::filesystem::path>& images, int position) override;
    std::optional<SetOutcome> ShowPrepared(const PreparedPictures& prepared) override;
    void SetPreparing(bool preparing);
    // What was prepared, in order, as changes.
    std::vector<Change> Preparations() const;
    // Prepared sets still held by anyone.
    long PreparedHeld() const;
    bool GetWallpaper(WString* path, std::uint32_t* style) override;
    bool KnowsFitAndFill() override;

    std::vector<Change> Changes() const;
    std::size_t ChangeCount() const;
    void SetRefusing(bool refusing);
    // As a desktop that knows only center, tile and stretch.
    void SetFitAndFill(bool known);
    void CloseDoor();
    void OpenDoor();
    // Callers held at the closed door now.
    std::size_t Waiting() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable door_;
    std::vector<Change> changes_;
    std::vector<ScreenArea> screens_;
    bool preparing_ = false;
    std::vector<Change> preparations_;
    std::shared_ptr<std::atomic<long>> held_ = std::make_shared<std::atomic<long>>(0);
    bool refusing_ = false;
    bool fitAndFill_ = true;
    bool closed_ = false;
    std::size_t waiting_ = 0;
};

} // namespace zarvo::test

#pragma once

#include "common/Clock.h"
#include "engine/BackgroundList.h"
#include "engine/PictureFormats.h"
#include "platform/FolderWatcher.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zarvo {

class DirectoryReader;

// Keeps a running change's backgrounds in step with its listed folders:
// pictures that arrive join the order, those that go leave it. What the
// watcher tells is gathered and taken in one step at most once a second, so
// a burst of thousands of files costs one pass over the list, not thousands;
// while nothing happens, nothing runs.
//
// Run takes the caller's thread until RequestStop: the scan's thread, which
// has nothing else to do once the list is handed over. CatchUp and the
// counts may be called from any thread meanwhile.
class FolderWatch {
public:
    struct Services {
        BackgroundList& backgrounds;
        DirectoryReader& reader;
        Clock& clock;
        PictureExtensions extensions;
        bool subtree = false;
        // After each step that changed the list, on the thread that took it.
        std::function<void()> onChanged;
        // A listed folder went away or can no longer be read; told once.
        std::function<void(const std::filesystem::path& folder)> onFolderLost;
    };

    FolderWatch(Services services, std::unique_ptr<FolderWatcher> watcher);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Watches the folders and takes their changes until RequestStop; returns
    // once the watcher has stopped.
    void Run(const std::vector<std::filesystem::path>& folders);
    // Ends Run soon after; returns at once. Any thread, before Run too.
    void RequestStop();

    // Reads again, at once, the folders the watcher could not watch, so
    // that what changed in them is in the list for the next change.
    void CatchUp();

    FolderWatcher::Counts Count() const;
    // The steps Run has taken so far, whether or not they changed the list.
    std::uint64_t Steps() const;
    // Waits until Steps() exceeds steps, at most for limit; false then, or on RequestStop.
    bool WaitForStepAfter(std::uint64_t steps, std::chrono::milliseconds limit) const;
    // Waits until the watches are in place (Run got past the watcher's start).
    bool WaitUntilWatching(std::chrono::milliseconds limit) const;

private:
    void Receive(std::vector<FolderWatcher::Event> events);
    // Applies the events as one step against the list and tells of a change.
    void TakeStep(const std::vector<FolderWatcher::Event>& events);
    // Brings the list in line with the events; true when it changed.
    bool Apply(const std::vector<FolderWatcher::Event>& events);
    std::vector<std::filesystem::path> PicturesIn(const std::filesystem::path& folder) const;
    bool IsPicture(const std::filesystem::path& path) const;
    bool IsListed(const std::filesystem::path& folder) const;
    bool CanRead(const std::filesystem::path& folder) const;

    Services services_;
    std::unique_ptr<FolderWatcher> watcher_;
    std::vector<std::filesystem::path> listed_;

    // Changes are taken one step at a time, by Run or by CatchUp.
    std::mutex applyMutex_;
    bool lossTold_ = false;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<FolderWatcher::Event> pending_;
    bool stopRequested_ = false;
    bool watching_ = false;
    std::uint64_t steps_ = 0;
    std::shared_ptr<Clock::Sleeper> sleeper_;
};

} // namespace zarvo

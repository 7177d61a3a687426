#pragma once

#include "platform/DirectoryReader.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace zarvo::test {

// The platform's reader, with a gate before one directory: the thread that
// opens it waits there until the test lets it through, so a test can act
// while a scan is known to be in the middle of its tree.
class GatedDirectoryReader : public DirectoryReader {
public:
    explicit GatedDirectoryReader(const std::filesystem::path& gated);

    std::unique_ptr<Listing> Open(const String& directoryWithSeparator) override;
    std::unique_ptr<FolderWatcher> Watcher(std::size_t watchLimit) override { return reader_->Watcher(watchLimit); }

    // Waits until a thread is held at the gate; false after the limit.
    bool AwaitHeld(std::chrono::seconds limit = std::chrono::seconds(30));
    // Lets the held thread, and any later one, through. A thread still held
    // when the reader goes would wait for ever: release before.
    void Release();
    // Every directory opened so far, the gated one included.
    std::vector<std::filesystem::path> Opened();

private:
    std::unique_ptr<DirectoryReader> reader_;
    std::filesystem::path gated_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
    std::vector<std::filesystem::path> opened_;
};

} // namespace zarvo::test

/*
 * Wraps the platform's directory reader so that opening one chosen directory blocks on a condition
 * variable until Release. AwaitHeld tells the test that a thread has reached the gate, and Opened
 * lists every directory asked for. The flags and the list share one mutex, and the real Open runs
 * after that lock is dropped.
 */
#include "host/GatedDirectoryReader.h"

namespace zarvo::test {

namespace {

// "a/b" and "a/b/" name one directory.
std::filesystem::path Normal(const std::filesystem::path& directory) {
    // Appending an empty name adds a trailing separator, so "a/b" and "a/b/" both normalize to the
    // same path before being compared with gated_.
    return (directory / "").lexically_normal();
}

} // namespace

GatedDirectoryReader::GatedDirectoryReader(const std::filesystem::path& gated)
    : reader_(CreateDirectoryReader()), gated_(Normal(gated)) {}

std::unique_ptr<DirectoryReader::Listing> GatedDirectoryReader::Open(const String& directoryWithSeparator) {
    const std::filesystem::path directory = Normal(directoryWithSeparator);
    std::unique_lock lock(mutex_);
    opened_.push_back(directory);
    if (directory == gated_) {
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
    }
    lock.unlock();
    return reader_->Open(directoryWithSeparator);
}

bool GatedDirectoryReader::AwaitHeld(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return held_; });
}

void GatedDirectoryReader::Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
}

std::vector<std::filesystem::path> GatedDirectoryReader::Opened() {
    std::lock_guard lock(mutex_);
    return opened_;
}

} // namespace zarvo::test

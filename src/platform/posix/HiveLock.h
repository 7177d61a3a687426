#pragma once

#include <cstdint>
#include <filesystem>

namespace zarvo {

// The exclusive lock that every change of a hive runs under, taken on a
// lock file beside the hive. The lock file also carries a change counter:
// a file replaced twice in one clock tick may come back with the same
// inode, size and time, and the counter still tells the readers.
class HiveLock {
public:
    HiveLock() = default;
    ~HiveLock();
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

    // Blocks until the lock is held; false when the lock file cannot be made.
    bool Acquire(const std::filesystem::path& lockFile);
    void Release();

    // Only while the lock is held.
    void BumpGeneration();

    // Readable without the lock; 0 when there is no lock file yet.
    static std::uint64_t ReadGeneration(const std::filesystem::path& lockFile);

private:
    int fd_ = -1;
};

} // namespace zarvo

#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace zarvo {

// What the program wrote as the settings file: its length and a checksum of its bytes.
struct RegFileFingerprint {
    std::uint64_t size = 0;
    std::uint64_t hash = 0;

    static RegFileFingerprint Of(std::string_view content);
    bool operator==(const RegFileFingerprint&) const = default;
};

// The exclusive lock that every change of a settings file runs under, taken on a
// lock file beside the settings file. The lock file also carries a change counter:
// a file replaced twice in one clock tick may come back with the same
// inode, size and time, and the counter still tells the readers. After the
// counter it records the fingerprint of the settings file the program wrote last, so
// that a file cut short afterwards can be told from it.
class RegFileLock {
public:
    RegFileLock() = default;
    ~RegFileLock();
    RegFileLock(const RegFileLock&) = delete;
    RegFileLock& operator=(const RegFileLock&) = delete;

    // Blocks until the lock is held; false when the lock file cannot be made.
    bool Acquire(const std::filesystem::path& lockFile);
    void Release();

    // Only while the lock is held.
    void BumpGeneration();

    // Only while the lock is held. Before a replacement: the settings file holds
    // `from` or `to` until it is done; afterwards only `to`.
    void RecordReplacing(const RegFileFingerprint& from, const RegFileFingerprint& to);
    void RecordWritten(const RegFileFingerprint& written);

    // Readable without the lock; 0 when there is no lock file yet.
    static std::uint64_t ReadGeneration(const std::filesystem::path& lockFile);
    // The fingerprints that the settings file, as the program left it, has: the one
    // last written first. Empty when the program has recorded none. Only
    // certain under the lock: a writer may be between its steps.
    static std::vector<RegFileFingerprint> ReadWritten(const std::filesystem::path& lockFile);

private:
    int fd_ = -1;
};

} // namespace zarvo

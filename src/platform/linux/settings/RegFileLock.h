#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo {

// What the lock file says the program left in the settings file: the bytes
// of its writes, byte for byte, so that a file cut short afterwards is told
// from a file that someone wrote shorter on purpose.
struct RegFileWrites {
    // The contents the settings file may hold as the program left it, the
    // newest first: one, two while a replacement is under way, none when the
    // program has recorded nothing (or left no file).
    std::vector<std::string> contents;
    // The record was caught half-written: only a reader without the lock
    // sees that of a live writer; under the lock it is a writer that died.
    bool torn = false;
};

// The exclusive lock that every change of a settings file runs under, taken on a
// lock file beside the settings file. The lock file also carries a change counter:
// a file replaced twice in one clock tick may come back with the same
// inode, size and time, and the counter still tells the readers. After the
// counter it records the bytes of the settings file the program wrote last.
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
    // `from` (nothing: no file) or `to` until it is done; afterwards only `to`.
    void RecordReplacing(const std::optional<std::string>& from, std::string_view to);
    void RecordWritten(const std::optional<std::string>& written);

    // Readable without the lock; 0 when there is no lock file yet.
    static std::uint64_t ReadGeneration(const std::filesystem::path& lockFile);
    // Only certain under the lock: a writer may be between its steps.
    static RegFileWrites ReadWritten(const std::filesystem::path& lockFile);

private:
    void Record(const std::vector<std::string_view>& contents);

    int fd_ = -1;
};

} // namespace zarvo

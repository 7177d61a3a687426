#include "platform/linux/RegFileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zarvo {

namespace {

// The record after the counter: two fingerprints, the newer first.
constexpr off_t kRecordOffset = sizeof(std::uint64_t);
struct Record {
    std::uint64_t words[4];
};

} // namespace

RegFileFingerprint RegFileFingerprint::Of(std::string_view content) {
    // FNV-1a: not a defence against anyone, only a check that the bytes are
    // those the program wrote.
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : content) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    }
    return {content.size(), hash};
}

RegFileLock::~RegFileLock() {
    Release();
}

bool RegFileLock::Acquire(const std::filesystem::path& lockFile) {
    Release();
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void RegFileLock::Release() {
    if (fd_ >= 0) {
        ::close(fd_); // closing drops the flock
        fd_ = -1;
    }
}

void RegFileLock::BumpGeneration() {
    if (fd_ < 0) {
        return;
    }
    std::uint64_t generation = 0;
    if (::pread(fd_, &generation, sizeof generation, 0) != static_cast<ssize_t>(sizeof generation)) {
        generation = 0;
    }
    ++generation;
    // A lost counter write only costs a reader one needless re-read check
    // against inode, size and time, so its result is not looked at.
    [[maybe_unused]] const ssize_t written = ::pwrite(fd_, &generation, sizeof generation, 0);
}

void RegFileLock::RecordReplacing(const RegFileFingerprint& from, const RegFileFingerprint& to) {
    if (fd_ < 0) {
        return;
    }
    const Record record{{to.size, to.hash, from.size, from.hash}};
    // A lost record makes the next reader check the settings file by its form alone.
    [[maybe_unused]] const ssize_t written = ::pwrite(fd_, &record, sizeof record, kRecordOffset);
}

void RegFileLock::RecordWritten(const RegFileFingerprint& written) {
    RecordReplacing(written, written);
}

std::vector<RegFileFingerprint> RegFileLock::ReadWritten(const std::filesystem::path& lockFile) {
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return {};
    }
    Record record{};
    const bool whole = ::pread(fd, &record, sizeof record, kRecordOffset) == static_cast<ssize_t>(sizeof record);
    ::close(fd);
    if (!whole || record.words[0] == 0) {
        return {};
    }
    return {{record.words[0], record.words[1]}, {record.words[2], record.words[3]}};
}

std::uint64_t RegFileLock::ReadGeneration(const std::filesystem::path& lockFile) {
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return 0;
    }
    std::uint64_t generation = 0;
    if (::pread(fd, &generation, sizeof generation, 0) != static_cast<ssize_t>(sizeof generation)) {
        generation = 0;
    }
    ::close(fd);
    return generation;
}

} // namespace zarvo

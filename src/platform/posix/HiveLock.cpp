#include "platform/posix/HiveLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zarvo {

HiveLock::~HiveLock() {
    Release();
}

bool HiveLock::Acquire(const std::filesystem::path& lockFile) {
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

void HiveLock::Release() {
    if (fd_ >= 0) {
        ::close(fd_); // closing drops the flock
        fd_ = -1;
    }
}

void HiveLock::BumpGeneration() {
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

std::uint64_t HiveLock::ReadGeneration(const std::filesystem::path& lockFile) {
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

#include "platform/linux/files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo {

RegularFile::~RegularFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

RegularFile RegularFile::Open(const std::filesystem::path& file) {
    return OpenAt(AT_FDCWD, file.c_str(), true);
}

RegularFile RegularFile::OpenAt(int folder, const char* name, bool followLinks) {
    struct stat info;
    if (::fstatat(folder, name, &info, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
        return {};
    }
    // Not a terminal of ours either, should a device take the name meanwhile.
    RegularFile opened(
        ::openat(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW)));
    if (!opened.IsOpen() || ::fstat(opened.fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        return {};
    }
    // Reads wait as reads of a file should (on a network file system
    // O_NONBLOCK may otherwise answer EAGAIN).
    const int flags = ::fcntl(opened.fd_, F_GETFL);
    if (flags < 0 || ((flags & O_NONBLOCK) != 0 && ::fcntl(opened.fd_, F_SETFL, flags & ~O_NONBLOCK) != 0)) {
        return {};
    }
    return opened;
}

std::optional<std::string> RegularFile::ReadToEnd() const {
    if (fd_ < 0) {
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd_, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return got == 0 ? std::optional(text) : std::nullopt;
}

} // namespace zarvo

/*
 * Copies a picture into a file that must not exist yet, and replaces a state file through
 * AtomicFile. CopyToNewFile opens the source only through RegularFile, so only a regular file is
 * ever read. It creates the target exclusively with the source's permission bits and streams the
 * bytes through a 64 KiB buffer with WriteAll. If any step fails, it deletes the target again, so
 * a failed copy leaves no partial file behind.
 */
#include "platform/linux/files/PosixFileOps.h"

#include "platform/linux/files/RegularFile.h"
#include "platform/linux/settings/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo {

namespace {

// Loops because write may take fewer bytes than asked. A call interrupted before writing is
// retried, and any other error gives false.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Reads until read returns 0 at end of file. An interrupted read is retried, and a failed read or
// write gives false.
bool CopyContents(int from, int to) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (!WriteAll(to, buffer, static_cast<size_t>(got))) {
            return false;
        }
    }
}

} // namespace

bool PosixFileOps::CopyToNewFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    const RegularFile opened = RegularFile::Open(source);
    const int from = opened.fd();
    struct stat info {};
    if (from < 0 || ::fstat(from, &info) != 0) {
        return false;
    }
    // O_EXCL refuses anything already at target, a dangling link included.
    const mode_t mode = info.st_mode & 0777;
    const int to = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (to < 0) {
        return false;
    }
    bool ok = CopyContents(from, to);
    // The mode is set again because the umask may have cut it at creation. Each step runs even
    // after an earlier one failed, so close is always called.
    ok = ::fchmod(to, mode) == 0 && ok;
    ok = ::close(to) == 0 && ok;
    if (!ok) {
        ::unlink(target.c_str());
    }
    return ok;
}

std::unique_ptr<FileOps> CreateFileOps() {
    return std::make_unique<PosixFileOps>();
}

bool PosixFileOps::ReplaceStateFile(const std::filesystem::path& target, std::string_view content) {
    // Mode 0600 keeps the state file to its owner; Replace reports success as 0.
    return AtomicFile::Replace(target, content, 0600, FolderRule::Private) == 0;
}

} // namespace zarvo

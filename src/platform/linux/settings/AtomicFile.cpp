/*
 * Writes files so that the path holds either the old or the new content. ReplaceWith opens the
 * target's folder once and creates a hidden file of a random name in it exclusively. It sets that
 * file's mode, fills it through a caller-given writer, syncs it, renames it over the target
 * through the same folder descriptor and syncs the folder. Replace and ReplaceFrom differ only in
 * that writer. Internal helpers return a descriptor or minus errno; the public functions return 0
 * or an errno value.
 */
#include "platform/linux/settings/AtomicFile.h"

#include "platform/linux/files/PrivateFolder.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo {

namespace {

// Tries before giving up on names that are all taken: with 64 random bits a
// second clash means someone is guessing, not chance.
constexpr int kNameTries = 16;

// A bare file name has an empty parent, so the working folder is used: "settings.ini" gives ".".
std::filesystem::path FolderOf(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// Closes a descriptor when it goes out of scope.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Loops because write may take only part of the content, and retries after EINTR. Returns 0 once
// all is written, else the failing write's errno.
int WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Copies in 64 KiB chunks until read reports end of file, retrying interrupted reads. The first
// read or write errno ends the copy and is returned.
int CopyAll(int source, int target) {
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t got = ::read(source, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (got == 0) {
            return 0;
        }
        if (const int result = WriteAll(target, std::string_view(buffer.data(), static_cast<std::size_t>(got)));
            result != 0) {
            return result;
        }
    }
}

// The folder that will hold the target, opened so that every later step
// happens in this very folder whatever is renamed meanwhile; or minus errno.
int OpenFolder(const std::filesystem::path& folder, FolderRule rule) {
    if (rule == FolderRule::UsersOwn) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return fd >= 0 ? fd : -errno;
    }
    // A link in the folder's place ends the open here (ELOOP or ENOTDIR).
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return errno == ELOOP ? -ENOTDIR : -errno;
    }
    // The check runs on the descriptor already open, so it judges the very folder every later step
    // uses. A folder that fails it gives -EPERM.
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !IsPrivateFolderStatus(status)) {
        ::close(fd);
        return -EPERM;
    }
    return fd;
}

// Gives sixteen hex digits from 64 bits, lowest four bits first, so bits 0x1f give
// "f100000000000000". Bytes that getrandom did not fill stay zero.
std::string RandomSuffix() {
    std::uint64_t bits = 0;
    std::size_t got = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&bits);
    while (got < sizeof bits) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bits - got, 0);
        if (n < 0 && errno != EINTR) {
            break; // the exclusive create keeps the write safe, foreseeable name or not
        }
        got += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text(16, '0');
    for (char& digit : text) {
        digit = kHex[bits & 15];
        bits >>= 4;
    }
    return text;
}

int ReplaceWith(const std::filesystem::path& target, unsigned mode, FolderRule rule,
                const std::function<int(int)>& write) {
    const std::string name = target.filename().native();
    // A target ending in a slash, or "." or "..", names no file to rename over, so the call
    // returns EISDIR.
    if (name.empty() || name == "." || name == "..") {
        return EISDIR;
    }
    const int folderFd = OpenFolder(FolderOf(target), rule);
    if (folderFd < 0) {
        return -folderFd;
    }
    const OpenFile folder(folderFd);
    std::string temporary;
    int fd = -EEXIST;
    // Only a name clash (EEXIST) leads to a new suffix, at most kNameTries times. Any other error,
    // or a clash on the last try, is returned. The ".<name>.<suffix>.tmp" file sits in the
    // target's own folder.
    for (int attempt = 0; attempt < kNameTries && fd == -EEXIST; ++attempt) {
        temporary = "." + name + "." + RandomSuffix() + ".tmp";
        fd = AtomicFile::CreateExclusive(folder.get(), temporary);
    }
    if (fd < 0) {
        return -fd;
    }
    // The mode given to open() is cut by the umask.
    int result = ::fchmod(fd, mode) == 0 ? 0 : errno;
    if (result == 0) {
        result = write(fd);
    }
    // The data reaches the disk before the rename, so the target never names a file whose content
    // was not written out. An error from close also counts as a failed write.
    if (result == 0 && ::fsync(fd) != 0) {
        result = errno;
    }
    if (::close(fd) != 0 && result == 0) {
        result = errno;
    }
    if (result == 0 && ::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) != 0) {
        result = errno;
    }
    if (result != 0) {
        ::unlinkat(folder.get(), temporary.c_str(), 0);
        return result;
    }
    // Syncing the folder makes the rename itself last. If this sync fails, the target already
    // holds the new content but the errno is still returned.
    return ::fsync(folder.get()) == 0 ? 0 : errno;
}

} // namespace

int AtomicFile::CreateExclusive(int folderFd, const std::string& name) {
    const int fd = ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    return fd >= 0 ? fd : -errno;
}

int AtomicFile::CreateNew(const std::filesystem::path& file, std::string_view content) {
    const int fd = CreateExclusive(AT_FDCWD, file.native());
    if (fd < 0) {
        return -fd;
    }
    int result = WriteAll(fd, content);
    if (result == 0 && ::fsync(fd) != 0) {
        result = errno;
    }
    if (::close(fd) != 0 && result == 0) {
        result = errno;
    }
    if (result != 0) {
        ::unlink(file.c_str()); // a copy that is not whole is no copy
    }
    return result;
}

int AtomicFile::SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

int AtomicFile::Replace(const std::filesystem::path& target, std::string_view content, unsigned mode, FolderRule rule) {
    return ReplaceWith(target, mode, rule, [content](int fd) { return WriteAll(fd, content); });
}

int AtomicFile::ReplaceFrom(int source, const std::filesystem::path& target, unsigned mode, FolderRule rule) {
    return ReplaceWith(target, mode, rule, [source](int fd) { return CopyAll(source, fd); });
}

int AtomicFile::Remove(const std::filesystem::path& target) {
    if (::unlink(target.c_str()) != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    return SyncFolder(FolderOf(target));
}

int AtomicFile::MakeFolders(const std::filesystem::path& folder) {
    if (folder.empty()) {
        return 0;
    }
    struct stat info {};
    // stat follows links, so a link to a folder counts as a folder. An existing folder keeps its
    // mode.
    if (::stat(folder.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    }
    if (errno != ENOENT) {
        return errno;
    }
    const std::filesystem::path parent = folder.parent_path();
    // Parents are made first. The guard stops at the root, whose parent is itself, and at a
    // relative first part, whose parent is empty. EEXIST from mkdir is accepted, so a folder made
    // meanwhile by another process does not fail the call.
    if (!parent.empty() && parent != folder) {
        if (const int result = MakeFolders(parent); result != 0) {
            return result;
        }
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return errno;
    }
    return 0;
}

} // namespace zarvo

/*
 * Carries out the POSIX side of AtomicFile with raw file descriptors. Replace writes a temporary
 * file beside the target, forces it to disk, renames it over the target, and then syncs the
 * containing folder through SyncFolder so that the rename itself lasts. Remove also ends with that
 * folder sync, and MakeFolders builds missing parents first by recursing. Every function returns 0
 * or the errno of the first step that failed.
 */
#include "platform/linux/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo {

namespace {

// A bare file name has an empty parent. Using "." lets the folder be opened and places the
// temporary file in the current directory: "config" gives "./" followed by tempName.
std::filesystem::path FolderOf(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// write() may take fewer bytes than asked, so the loop skips past what was written and goes on; an
// interrupted call is retried. Returns 0 or errno.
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

} // namespace

int AtomicFile::SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    // Syncing the folder is what makes a rename or unlink in it durable. errno is captured before
    // close() can change it.
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

int AtomicFile::Replace(const std::filesystem::path& target, std::string_view content, unsigned mode,
                        const std::filesystem::path& tempName) {
    const std::filesystem::path folder = FolderOf(target);
    const std::filesystem::path temp = folder / tempName;
    // O_NOFOLLOW makes open() fail on a symbolic link at the temporary path instead of writing
    // through it.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
        return errno;
    }
    // The mode given to open() is cut by the umask, and a leftover temporary
    // file keeps the mode it had.
    int result = ::fchmod(fd, mode) == 0 ? 0 : errno;
    if (result == 0) {
        result = WriteAll(fd, content);
    }
    if (result == 0 && ::fsync(fd) != 0) {
        result = errno;
    }
    // close() can report a deferred write error, so it is checked too, but an earlier error takes
    // precedence.
    if (::close(fd) != 0 && result == 0) {
        result = errno;
    }
    if (result == 0 && ::rename(temp.c_str(), target.c_str()) != 0) {
        result = errno;
    }
    // On any failure the temporary file is unlinked. The target changes only through rename, so it
    // still holds the old content.
    if (result != 0) {
        ::unlink(temp.c_str());
        return result;
    }
    return SyncFolder(folder);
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
    // An existing path counts as done only when it is a folder; its mode is left as it is.
    if (::stat(folder.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    }
    if (errno != ENOENT) {
        return errno;
    }
    const std::filesystem::path parent = folder.parent_path();
    // The parent != folder test stops the recursion at the root, whose parent_path is itself.
    if (!parent.empty() && parent != folder) {
        if (const int result = MakeFolders(parent); result != 0) {
            return result;
        }
    }
    // EEXIST is accepted because the folder may appear between the stat() above and this mkdir().
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return errno;
    }
    return 0;
}

} // namespace zarvo

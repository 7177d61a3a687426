/*
 * Picks the per-user state folder, from XDG_STATE_HOME or else HOME, and makes it ready: created,
 * a real directory owned by the effective user, and closed to group and others.
 */
#include "platform/posix/StateFolder.h"

#include "platform/posix/AtomicFile.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo {

std::filesystem::path StateFolder::Default() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        return std::filesystem::path(state) / "zarvo-desktop";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / ".local" / "state" / "zarvo-desktop";
    }
    // Neither variable holds an absolute path, so the empty path is returned and Prepare rejects
    // it.
    return {};
}

bool StateFolder::Prepare(const std::filesystem::path& folder) {
    if (folder.empty() || AtomicFile::MakeFolders(folder) != 0) {
        return false;
    }
    struct stat info {};
    // lstat: a link at the folder's name could lead anywhere.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        return false;
    }
    // A mode of 0755 gives 055 here, so it becomes 0700.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        return false;
    }
    return true;
}

} // namespace zarvo

/*
 * Checks and makes folders that only this user may use. MakePrivateFolder ignores each failure on
 * the way and is judged only by the final lstat check.
 */
#include "platform/linux/files/PrivateFolder.h"

#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zarvo {

bool IsPrivateFolderStatus(const struct stat& status) {
    // Masking with 07777 keeps the setuid, setgid and sticky bits, so any of them fails the check.
    return S_ISDIR(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & 07777) == 0700;
}

bool IsPrivateFolder(const std::filesystem::path& folder) {
    struct stat status {};
    return !folder.empty() && lstat(folder.c_str(), &status) == 0 && IsPrivateFolderStatus(status);
}

bool MakePrivateFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder.parent_path(), ignored);
    if (mkdir(folder.c_str(), 0700) == 0) {
        // The umask may have taken more than asked for.
        chmod(folder.c_str(), 0700);
    }
    return IsPrivateFolder(folder);
}

} // namespace zarvo

#include "platform/linux/session/StateFolder.h"

#include "common/Product.h"
#include "platform/linux/files/PrivateFolder.h"
#include "platform/linux/session/XdgFolders.h"
#include "platform/linux/settings/AtomicFile.h"

#include <sys/stat.h>
#include <unistd.h>

namespace zarvo {

std::filesystem::path StateFolder::Default() {
    const std::filesystem::path state = XdgStateHome();
    return state.empty() ? state : state / FileSystemName;
}

bool StateFolder::Prepare(const std::filesystem::path& folder) {
    if (folder.empty() || AtomicFile::MakeFolders(folder) != 0) {
        return false;
    }
    // Under the user's own home a folder of ours that others may enter is
    // narrowed rather than refused; then the one rule for private folders.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 07777) != 0700) {
        ::chmod(folder.c_str(), 0700);
    }
    return IsPrivateFolder(folder);
}

} // namespace zarvo

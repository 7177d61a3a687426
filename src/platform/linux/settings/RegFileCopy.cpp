#include "common/KeptFileName.h"
#include "platform/linux/files/PosixFileOps.h"
#include "platform/linux/settings/AtomicFile.h"
#include "platform/linux/settings/RegFileRegistry.h"

#include <fcntl.h>
#include <unistd.h>

namespace zarvo {

namespace {

bool SyncFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

} // namespace

std::optional<std::filesystem::path> RegFileRegistry::CopyFileAside(const std::string& tag) {
    if (regFile_.empty()) {
        return std::nullopt;
    }
    // No lock is needed: the settings file is only ever replaced whole, so the
    // copy holds one version of it. It is on disk before the caller goes on to
    // clear what it holds.
    const std::filesystem::path folder = regFile_.parent_path();
    const std::filesystem::path copy = UnusedKeptFileName(folder, regFile_.filename().string() + "." + tag, "");
    if (!PosixFileOps().CopyToNewFile(regFile_, copy)) {
        return std::nullopt;
    }
    if (!SyncFile(copy) || AtomicFile::SyncFolder(folder) != 0) {
        ::unlink(copy.c_str());
        return std::nullopt;
    }
    return copy;
}

} // namespace zarvo

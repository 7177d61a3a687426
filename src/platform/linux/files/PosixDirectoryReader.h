#pragma once

#include "platform/DirectoryReader.h"

#include <cstdint>
#include <vector>

namespace zarvo {

// readdir with the entry types it already knows: only links and entries of
// unknown type cost a stat. A Linux directory has no order of its own, so
// each listing is sorted by name without regard to case, as NTFS lists
// names, and names that differ only in case by their bytes.
class PosixDirectoryReader : public DirectoryReader {
public:
    PosixDirectoryReader();

    std::unique_ptr<Listing> Open(const String& directoryWithSeparator) override;
    std::unique_ptr<FolderWatcher> Watcher(std::size_t watchLimit) override { return CreateFolderWatcher(watchLimit); }

private:
    bool IsKernelFileSystem(int fd, std::uint64_t device) const;

    // The devices of /dev, /proc and /sys where each is a mount of its own.
    std::vector<std::uint64_t> kernelDevices_;
};

} // namespace zarvo

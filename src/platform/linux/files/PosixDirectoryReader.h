#pragma once

#include "platform/DirectoryReader.h"
#include "platform/linux/files/KernelFileSystems.h"

namespace zarvo {

// readdir with the entry types it already knows: only links and entries of
// unknown type cost a stat. A Linux directory has no order of its own, so
// each listing is sorted by name without regard to case, as NTFS lists
// names, and names that differ only in case by their bytes.
class PosixDirectoryReader : public DirectoryReader {
public:
    std::unique_ptr<Listing> Open(const String& directoryWithSeparator) override;
    std::unique_ptr<FolderWatcher> Watcher(std::size_t watchLimit) override { return CreateFolderWatcher(watchLimit); }

private:
    KernelFileSystems kernel_;
};

} // namespace zarvo

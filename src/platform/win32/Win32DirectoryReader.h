#pragma once

#include "platform/DirectoryReader.h"

namespace zarvo {

// FindFirstFileExW / FindNextFileW in the order the file system returns the
// names (alphabetical without regard to case on NTFS, slot order on FAT).
class Win32DirectoryReader : public DirectoryReader {
public:
    std::unique_ptr<Listing> Open(const String& directoryWithSeparator) override;
    std::unique_ptr<FolderWatcher> Watcher(std::size_t watchLimit) override { return CreateFolderWatcher(watchLimit); }
};

} // namespace zarvo

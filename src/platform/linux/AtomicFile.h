#pragma once

#include <filesystem>
#include <string_view>

namespace zarvo {

// Replaces a file so that, whatever happens and whenever the process dies,
// the path holds either the old content or the new one in full.
class AtomicFile {
public:
    // Writes `tempName` beside the target, syncs it, renames it over the
    // target and syncs the folder. The temporary name is fixed: callers
    // write under a lock of their own, and a leftover from a killed writer is
    // simply overwritten by the next one. Returns 0 or an errno value.
    static int Replace(const std::filesystem::path& target, std::string_view content, unsigned mode,
                       const std::filesystem::path& tempName);

    // Removes the file and syncs its folder; a missing file is no error.
    static int Remove(const std::filesystem::path& target);

    // Creates the folder and any missing parents with mode 0700.
    static int MakeFolders(const std::filesystem::path& folder);

    static int SyncFolder(const std::filesystem::path& folder);
};

} // namespace zarvo

#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zarvo {

// Which folders a file may be replaced in.
enum class FolderRule {
    // The program's own state: only a folder that passes IsPrivateFolder
    // (ours, not a link, mode 0700); anything else is refused before a byte
    // is written.
    Private,
    // A folder of the user's own (the settings file's, ~/.config/autostart),
    // whatever its mode, reached through links as the user laid it out.
    UsersOwn,
};

// Replaces a file so that, whatever happens and whenever the process dies,
// the path holds either the old content or the new one in full.
//
// The new content goes into a temporary file of a random name, created
// exclusively and never through a link, that is renamed over the target: a
// link at the target is replaced, never written through, and a link planted
// at any name beside it is never followed.
class AtomicFile {
public:
    // Writes content beside the target, syncs it, renames it over the target
    // and syncs the folder. The file gets exactly mode, whatever the umask.
    // Returns 0 or an errno value.
    static int Replace(const std::filesystem::path& target, std::string_view content, unsigned mode, FolderRule rule);
    // The same with the content read from source (an open file) to its end.
    static int ReplaceFrom(int source, const std::filesystem::path& target, unsigned mode, FolderRule rule);

    // Creates name in the open folder folderFd, exclusively and without
    // following a link there, with mode 0600: the file descriptor, or minus
    // an errno value (EEXIST when anything at all has that name).
    static int CreateExclusive(int folderFd, const std::string& name);

    // Writes content to the new file `file` (mode 0600), never over anything
    // already there and never through a link, and syncs it; a file that could
    // not be written whole is removed again. Returns 0 or an errno value.
    static int CreateNew(const std::filesystem::path& file, std::string_view content);

    // Removes the file and syncs its folder; a missing file is no error.
    static int Remove(const std::filesystem::path& target);

    // Creates the folder and any missing parents with mode 0700.
    static int MakeFolders(const std::filesystem::path& folder);

    static int SyncFolder(const std::filesystem::path& folder);
};

} // namespace zarvo

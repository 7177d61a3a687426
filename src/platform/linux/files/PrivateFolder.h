#pragma once

#include <filesystem>
#include <sys/stat.h>

namespace zarvo {

// A folder that holds this user's sockets or state: a real directory (not a
// link), owned by us, mode 0700. Anyone may have made a folder of that name
// first in a shared place, so a folder is fit only when it passes this check.
bool IsPrivateFolder(const std::filesystem::path& folder);
// The same check on what lstat (or fstat of a folder opened without following
// a link) found.
bool IsPrivateFolderStatus(const struct stat& status);

// Makes folder (and its parents) when missing, with mode 0700 whatever the
// umask, then tells whether it passes the check above, whoever made it.
bool MakePrivateFolder(const std::filesystem::path& folder);

} // namespace zarvo

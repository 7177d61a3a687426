#pragma once

#include <filesystem>

namespace zarvo {

// The folder for this login's sockets and other files of a run: the session's
// $XDG_RUNTIME_DIR, or, where it names none, a private folder of our own in
// the temporary folder (made when missing).
std::filesystem::path RuntimeDirectory();

// The folder of our own that stands in for the session's runtime folder:
// zarvo-desktop-<uid> in the temporary folder ($TMPDIR, else /tmp). Only named,
// neither made nor checked: anyone may have made it first. Empty when there
// is no temporary folder.
std::filesystem::path OwnRuntimeDirectory();

// Where the session names no runtime folder, names ours in XDG_RUNTIME_DIR, so
// that the libraries the program uses find the same one without a warning on
// the terminal. Only a folder of this user's alone is named. Call before any
// thread starts.
void ProvideRuntimeDirectory();

} // namespace zarvo

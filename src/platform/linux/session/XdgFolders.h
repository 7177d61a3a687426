#pragma once

#include <filesystem>

namespace zarvo {

// The user's folders by the XDG base-directory rules, each worked out here
// only. A variable counts only when it holds an absolute path: a relative one
// is ignored, as the rules say. Empty when no folder can be named.

// $HOME: without a usable one no folder below it is named, rather than one
// below the working folder or the file system's root.
std::filesystem::path HomeFolder();
// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path XdgConfigHome();
// $XDG_STATE_HOME, else ~/.local/state.
std::filesystem::path XdgStateHome();
// $XDG_CACHE_HOME, else ~/.cache.
std::filesystem::path XdgCacheHome();
// $XDG_RUNTIME_DIR; the rules give it no default.
std::filesystem::path XdgRuntimeDir();

} // namespace zarvo

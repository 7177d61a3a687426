/*
 * Names the user's base folders from the environment. Each XDG variable counts when it holds an
 * absolute path; otherwise the folder is built below an absolute $HOME. An empty path stands for
 * none, and nothing on disk is created or checked.
 */
#include "platform/linux/session/XdgFolders.h"

#include <cstdlib>

namespace zarvo {
namespace {

// Unset, empty and relative values all give an empty path, so XDG_CONFIG_HOME=conf counts as
// unset.
std::filesystem::path AbsoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::filesystem::path(value) : std::filesystem::path();
}

// The variable's folder, else the one below the home folder.
std::filesystem::path BaseFolder(const char* variable, const std::filesystem::path& belowHome) {
    if (auto folder = AbsoluteVariable(variable); !folder.empty()) {
        return folder;
    }
    const std::filesystem::path home = HomeFolder();
    return home.empty() ? home : home / belowHome;
}

} // namespace

std::filesystem::path HomeFolder() {
    return AbsoluteVariable("HOME");
}

std::filesystem::path XdgConfigHome() {
    return BaseFolder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path XdgStateHome() {
    return BaseFolder("XDG_STATE_HOME", std::filesystem::path(".local") / "state");
}

std::filesystem::path XdgCacheHome() {
    return BaseFolder("XDG_CACHE_HOME", ".cache");
}

std::filesystem::path XdgRuntimeDir() {
    return AbsoluteVariable("XDG_RUNTIME_DIR");
}

} // namespace zarvo

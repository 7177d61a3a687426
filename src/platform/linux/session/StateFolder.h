#pragma once

#include <filesystem>

namespace zarvo {

// The program's private state folder: $XDG_STATE_HOME/zarvo-desktop, or
// ~/.local/state/zarvo-desktop.
class StateFolder {
public:
    // The folder's path from the environment; empty when neither variable
    // names an absolute folder.
    static std::filesystem::path Default();
    // Creates folder (mode 0700) when missing and checks that it is a real
    // folder of ours that nobody else can enter; a folder of ours with a
    // wider mode is narrowed. False when it cannot be trusted.
    static bool Prepare(const std::filesystem::path& folder);
};

} // namespace zarvo

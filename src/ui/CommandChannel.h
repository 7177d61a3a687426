#pragma once

#include "app/RemoteCommand.h"

#include <functional>
#include <optional>
#include <string>

namespace zarvo {

class ChangeControl;
class Dialog;
class OldWallpaperKeeper;

// The running program's side of the command line channel (`--next`,
// `--status`, ... from a second start or a script): one request word in, one
// answer line out. Each command does what its button does but never asks a
// question. Everything here runs on the user-interface thread.
class CommandChannel {
public:
    // All three must outlive this.
    CommandChannel(const Dialog& main, ChangeControl& change, OldWallpaperKeeper& oldWallpaper);

    // The answer line goes to reply exactly once: at once, or for a change of
    // picture once the desktop has taken the picture (or not), from the
    // thread that made it.
    using Reply = std::function<void(std::string line)>;
    void Answer(const std::string& word, Reply reply);

    StatusReport Status() const;
    // The window restored and brought forward: also a second start's request.
    void Show();

private:
    // nullopt when done, otherwise why it is refused in this state.
    using Refusal = std::optional<std::string>;
    void Change(bool next, std::function<void(Refusal)> answer);
    Refusal Pause(bool pause);
    Refusal Start();
    // Stops and leaves the current picture, or restores the old one when
    // asked; restoring also works once stopped.
    Refusal Stop(bool restore);

    const Dialog& main_;
    ChangeControl& change_;
    OldWallpaperKeeper& oldWallpaper_;
};

} // namespace zarvo

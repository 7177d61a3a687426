#pragma once

#include "engine/ResumeRecord.h"
#include "engine/WallpaperApplier.h"
#include "engine/WorkerThread.h"
#include "ui/CommandChannel.h"
#include "ui/OldWallpaperKeeper.h"

#include <cstdint>
#include <optional>

namespace zarvo {

class ChangeControl;
class Dialog;
struct ProgramServices;

// What the program's run needs beside its settings window, which the main
// dialog creates first and calls: the one way to the desktop's wallpaper, the
// wallpaper in place at start, the commands that come over the command line
// channel, and the end of the session or of the program, however it comes.
// Each is a part of its own; whatever else lives for the whole run without
// being the dialog's (the screens' own state, watched folders, the options
// beyond the dialog's controls) joins them here as one more.
class SessionControl {
public:
    // Records the wallpaper in place now. main's window need not exist yet;
    // all three must outlive this.
    SessionControl(ProgramServices& services, const Dialog& main, ChangeControl& change);

    WallpaperApplier& applier() { return applier_; }
    OldWallpaperKeeper& oldWallpaper() { return oldWallpaper_; }
    const OldWallpaperKeeper& oldWallpaper() const { return oldWallpaper_; }
    CommandChannel& commands() { return commands_; }
    // Where the change stopped, kept across Starts and runs when Resume is on.
    ResumeRecord& resume() { return resume_; }

    // The program is ending: from now on, nothing waits for a worker beyond
    // one deadline, however the end came about.
    void BeginEnd();
    // Set once the end has begun.
    std::optional<WorkerThread::Deadline> endBy() const { return endBy_; }
    // After the message loop: ends what is left of the jobs and waits for
    // their threads, until the end's deadline. False when one is still
    // running (stuck in the file system): the main dialog and the services
    // must then never be destroyed, as that thread still uses them.
    bool LetWorkersEnd();

    // The session asks whether it may end; the answer is the message's result.
    std::intptr_t QueryEndSession();
    // After the query: ending is true when the session really ends now.
    void EndSession(bool ending);

private:
    ProgramServices& services_;
    const Dialog& main_;
    ChangeControl& change_;
    WallpaperApplier applier_;
    OldWallpaperKeeper oldWallpaper_;
    CommandChannel commands_;
    ResumeRecord resume_;
    std::optional<WorkerThread::Deadline> endBy_;
};

} // namespace zarvo

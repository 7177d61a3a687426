#pragma once

#include "engine/OldWallpaperRecord.h"

namespace zarvo {

class DialogHost;
class DialogWindow;
class Dialog;
class WallpaperApplier;

// The wallpaper that was in place when the program started, from its record
// to its restore and the removal of what was kept of it.
class OldWallpaperKeeper {
public:
    // Records the wallpaper in place now. applier and host must outlive this.
    OldWallpaperKeeper(WallpaperApplier& applier, DialogHost& host);

    // A change has begun: the old wallpaper is due back from now on.
    void ChangeBegins() { record_.WallpaperRestored = false; }
    bool Pending() const { return !record_.WallpaperRestored; }
    const OldWallpaperRecord& record() const { return record_; }

    // The restore question, owned by owner, whether or not a restore is due.
    void Ask(DialogWindow* owner);
    // Puts the old wallpaper back without a question.
    void Restore(DialogWindow* owner);
    // Counts as restored at once, so that a second request is refused, and
    // puts it back once the caller has had its answer: a restore that fails
    // says so in a message box, which must not hold the caller until someone
    // closes it. Nothing is put back once owner's window has gone.
    void RestoreAfterAnswer(const Dialog& owner);
    // The window's end: the hidden copy, or the desktop's own record, goes.
    void DeleteSavedCopy();

private:
    WallpaperApplier& applier_;
    DialogHost& host_;
    OldWallpaperRecord record_;
};

} // namespace zarvo

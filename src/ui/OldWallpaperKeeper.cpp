#include "ui/OldWallpaperKeeper.h"

#include "engine/WallpaperApplier.h"
#include "platform/DialogHost.h"
#include "platform/Dispatcher.h"
#include "ui/Dialog.h"

namespace zarvo {

OldWallpaperKeeper::OldWallpaperKeeper(WallpaperApplier& applier, DialogHost& host) : applier_(applier), host_(host) {
    applier_.SaveOldWallpaper(record_);
    record_.WallpaperRestored = true;
}

void OldWallpaperKeeper::Ask(DialogWindow* owner) {
    applier_.RestoreOldWallpaper(record_, true, owner);
    // The session's end closed the question unanswered: restore as the end
    // itself does, which can no longer tell that the change ran.
    if (!record_.WallpaperRestored && host_.SessionEnding()) {
        applier_.RestoreOldWallpaper(record_, false, owner);
    }
}

void OldWallpaperKeeper::Restore(DialogWindow* owner) {
    applier_.RestoreOldWallpaper(record_, false, owner);
}

void OldWallpaperKeeper::RestoreAfterAnswer(const Dialog& owner) {
    record_.WallpaperRestored = true;
    host_.dispatcher().Post([this, &owner] {
        if (owner.window() != nullptr) {
            applier_.RestoreOldWallpaper(record_, false, owner.window());
        }
    });
}

void OldWallpaperKeeper::DeleteSavedCopy() {
    applier_.DeleteSavedCopy(record_);
}

} // namespace zarvo

#pragma once

#include "common/ScreenLayout.h"
#include "common/Text.h"
#include "engine/OldWallpaperRecord.h"
#include "engine/TimedGate.h"
#include "engine/WallpaperPosition.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zarvo {

class Desktop;
class PreparedPictures;
class DialogWindow;
class FileOps;
class SystemInfo;
class UserInterface;

// Every wallpaper change of the program goes through here, from the
// user-interface thread and from the workers alike.
class WallpaperApplier {
public:
    WallpaperApplier(Desktop& desktop, UserInterface& ui, SystemInfo& system, FileOps& files);

    // True when the desktop took the image. Tells the user why not otherwise.
    // Safe to call from several threads at once.
    bool ApplyWallpaper(WStringView path, WallpaperPosition position);
    // The same, with its message boxes shown through boxes: a worker thread
    // passes one that shows them on the user-interface thread. whenSet runs
    // as soon as the desktop has taken the image, before any other change
    // can begin; it must not wait for another thread.
    bool ApplyWallpaper(WStringView path, WallpaperPosition position, UserInterface& boxes,
                        const std::function<void()>& whenSet = {});
    // The same with a picture for each screen, in the order of Screens();
    // one path is one picture over the whole desktop.
    // prepared: the same pictures done ahead (Prepare), shown as they are
    // when they still hold.
    bool ApplyWallpapers(const std::vector<WString>& paths, WallpaperPosition position, UserInterface& boxes,
                         const std::function<void()>& whenSet = {}, const PreparedPictures* prepared = nullptr);
    // Reads, decodes and lays out the pictures ahead of their turn, beside
    // any change under way; null when there is nothing to gain or they
    // cannot be read.
    std::shared_ptr<PreparedPictures> Prepare(const std::vector<WString>& paths, WallpaperPosition position);
    // The calling thread works only when the machine is otherwise idle.
    void IdleThisThread();
    // The screens that can each show a picture of their own, in their order;
    // empty where the desktop shows one over all.
    std::vector<ScreenArea> Screens();
    // The wallpaper in place now; path is empty and style unchanged when the
    // desktop cannot tell.
    void GetCurrentWallpaper(WString* path, std::uint32_t* style);

    // Records the wallpaper in place: the whole state where the desktop keeps
    // it itself; otherwise its path and style and, for a user who is not an
    // administrator, a hidden copy of its file beside it.
    void SaveOldWallpaper(OldWallpaperRecord& record);
    // Puts the recorded wallpaper back; with ask, only when the user says Yes
    // to a question owned by owner.
    void RestoreOldWallpaper(OldWallpaperRecord& record, bool ask, DialogWindow* owner);
    // Removes the saved copy at exit.
    void DeleteSavedCopy(const OldWallpaperRecord& record);

    // The program is ending: the calls of the user-interface thread (the
    // restore, the removal of the copy) wait for a change under way only
    // until the deadline. A change still under way then is stuck (the
    // desktop is reading a picture from a file system that never answers),
    // and they go ahead beside it, as the process ends before that change
    // could go on. The workers' own changes still wait their turn.
    void EndBy(std::chrono::steady_clock::time_point deadline);

private:
    enum class Turn { Wait, UntilTheEnd };
    bool Apply(const std::vector<WString>& paths, WallpaperPosition position, UserInterface& boxes,
               const std::function<void()>& whenSet, Turn turn, const PreparedPictures* prepared = nullptr);
    // The turn of one call at the desktop; not owned when the end's deadline
    // passed first.
    std::unique_lock<TimedGate> DesktopTurn(Turn turn);
    bool HasSeparateCopy(const OldWallpaperRecord& record) const;
    // Copies source over target without ever opening target for writing: a
    // link planted at target is replaced, not followed.
    bool ReplaceByCopy(WStringView source, WStringView target);

    Desktop& desktop_;
    UserInterface& ui_;
    SystemInfo& system_;
    FileOps& files_;
    TimedGate applyMutex_;
    // Set on the user-interface thread before the end's last calls; max until then.
    std::atomic<std::chrono::steady_clock::time_point> endBy_{std::chrono::steady_clock::time_point::max()};
    std::atomic<bool> noDesktopTold_{false};
};

} // namespace zarvo

/*
 * Sets the desktop wallpaper from one picture or from one picture per screen. It also saves the
 * wallpaper in use and later restores it or removes what was saved. Calls that change, record,
 * restore or release desktop state take a turn through DesktopTurn on a TimedGate. For UntilTheEnd
 * calls, that wait is bounded by the deadline given to EndBy. Failures are reported in message
 * boxes shown after the turn is over. Saving keeps either the desktop's own recorded state or the
 * old path and style. For a non-administrator it also keeps a hidden copy beside the old file,
 * which RestoreOldWallpaper copies back and DeleteSavedCopy removes.
 */
#include "engine/WallpaperApplier.h"

#include "common/PathText.h"
#include "common/Product.h"
#include "platform/Desktop.h"
#include "platform/FileOps.h"
#include "platform/SystemInfo.h"
#include "platform/UserInterface.h"

#include <atomic>
#include <filesystem>
#include <random>
#include <system_error>

namespace zarvo {

namespace {

constexpr WStringView kCaption = ProductName;
constexpr WStringView kFileNotFound = u"Fatal error file not found!";
constexpr WStringView kRefused = u"You don't have required privilege to change your wallpaper.";
constexpr WStringView kRestoreQuestion = u"Do you want to restore your old wallpaper's settings.";
constexpr WStringView kCopyBaseName = u"ZDesktopTempPic";
constexpr WStringView kUnreadable = u"This picture cannot be read: it is not a BMP or JPEG image that can be decoded!";
constexpr WStringView kNoDesktop =
    u"The wallpaper cannot be changed here: this desktop offers no way to set it that " ZARVO_PRODUCT_NAME " knows!";

// A name beside target that nobody else is about to use.
WString TemporaryNameBeside(WStringView target, unsigned attempt) {
    // The counter is shared by every thread and increments atomically, so two calls never get the
    // same count.
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 generator{std::random_device{}()};
    WString name(target);
    name += u".";
    name += ToDecimal(static_cast<std::int64_t>(generator() % 1000000000u));
    name += u"-";
    // Leaves room for attempts 0 to 15 per count; ReplaceByCopy uses 0 to 3. With count 3 and
    // attempt 2 the name ends in "-50.tmp" after the random part.
    name += ToDecimal(counter++ * 16 + attempt);
    name += u".tmp";
    return name;
}

} // namespace

WallpaperApplier::WallpaperApplier(Desktop& desktop, UserInterface& ui, SystemInfo& system, FileOps& files)
    : desktop_(desktop), ui_(ui), system_(system), files_(files) {}

bool WallpaperApplier::ApplyWallpaper(WStringView path, WallpaperPosition position) {
    // The overload that restore uses: boxes go to the applier's own interface, and the turn waits
    // for the desktop only until the EndBy deadline.
    return Apply({WString(path)}, position, ui_, {}, Turn::UntilTheEnd);
}

bool WallpaperApplier::ApplyWallpaper(WStringView path, WallpaperPosition position, UserInterface& boxes,
                                      const std::function<void()>& whenSet) {
    // Changes passed a boxes interface wait for their turn however long it takes.
    return Apply({WString(path)}, position, boxes, whenSet, Turn::Wait);
}

bool WallpaperApplier::ApplyWallpapers(const std::vector<WString>& paths, WallpaperPosition position,
                                       UserInterface& boxes, const std::function<void()>& whenSet,
                                       const PreparedPictures* prepared) {
    return Apply(paths, position, boxes, whenSet, Turn::Wait, prepared);
}

std::shared_ptr<PreparedPictures> WallpaperApplier::Prepare(const std::vector<WString>& paths,
                                                            WallpaperPosition position) {
    std::vector<std::filesystem::path> files;
    for (const WString& path : paths) {
        files.push_back(TextToPath(path));
    }
    // With no paths the desktop is not asked and nothing is prepared.
    return files.empty() ? nullptr : desktop_.Prepare(files, position);
}

void WallpaperApplier::IdleThisThread() {
    system_.IdleThisThread();
}

std::vector<ScreenArea> WallpaperApplier::Screens() {
    return desktop_.Screens();
}

bool WallpaperApplier::Apply(const std::vector<WString>& paths, WallpaperPosition position, UserInterface& boxes,
                             const std::function<void()>& whenSet, Turn turn, const PreparedPictures* prepared) {
    std::vector<std::filesystem::path> files;
    files.reserve(paths.size());
    for (const WString& path : paths) {
        std::error_code error;
        files.push_back(TextToPath(path));
        // An empty path, a missing file or a failing check stops the whole change before the
        // desktop is reached, with one box for the first such path.
        if (path.empty() || !std::filesystem::exists(files.back(), error)) {
            boxes.ShowMessage(nullptr, kFileNotFound, kCaption, mb::IconError);
            return false;
        }
    }
    // An empty list is reported as a missing file too.
    if (files.empty()) {
        boxes.ShowMessage(nullptr, kFileNotFound, kCaption, mb::IconError);
        return false;
    }
    SetOutcome outcome;
    {
        // Two threads may change the wallpaper at the same moment; the desktop
        // sees one change after the other. The message box below is shown
        // outside the lock so that it blocks only its own thread.
        const auto desktopTurn = DesktopTurn(turn);
        // A prepared set is used only when the desktop can show it. When ShowPrepared returns
        // nullopt, the files are applied afresh.
        const auto shownPrepared = prepared != nullptr ? desktop_.ShowPrepared(*prepared) : std::nullopt;
        if (shownPrepared) {
            outcome = *shownPrepared;
        } else {
            outcome = files.size() == 1 ? desktop_.Apply(files.front(), position) : desktop_.ApplyEach(files, position);
        }
        // whenSet runs inside the turn, so whatever it records happens before another thread's
        // change reaches the desktop.
        if (outcome == SetOutcome::Set && whenSet) {
            whenSet();
        }
    }
    // The change's pictures are gone now; the pages they took need not stay.
    system_.GiveBackFreeMemory();
    switch (outcome) {
    case SetOutcome::Set:
        return true;
    case SetOutcome::Unreadable:
        boxes.ShowMessage(nullptr, kUnreadable, kCaption, mb::IconError);
        break;
    case SetOutcome::NoDesktop:
        // Said once: every later change would fail for the same reason.
        if (!noDesktopTold_.exchange(true)) {
            boxes.ShowMessage(nullptr, kNoDesktop, kCaption, mb::IconError);
        }
        break;
    case SetOutcome::Refused:
        boxes.ShowMessage(nullptr, kRefused, kCaption, mb::IconError);
        break;
    }
    return false;
}

void WallpaperApplier::GetCurrentWallpaper(WString* path, std::uint32_t* style) {
    WString found;
    // The style passed in is the starting value. If GetWallpaper fails, the path is cleared and
    // the style stays as it was.
    std::uint32_t foundStyle = *style;
    if (desktop_.GetWallpaper(&found, &foundStyle)) {
        *path = found;
        *style = foundStyle;
    } else {
        path->clear();
    }
}

void WallpaperApplier::SaveOldWallpaper(OldWallpaperRecord& record) {
    record.UserIsAdmin = system_.IsAdministrator();
    {
        const auto turn = DesktopTurn(Turn::UntilTheEnd);
        // The argument is true for non-administrators. When the desktop keeps its own state, no
        // path, style or copy is saved.
        record.KeptByDesktop = desktop_.RecordState(!record.UserIsAdmin);
    }
    if (record.KeptByDesktop) {
        return;
    }
    GetCurrentWallpaper(&record.OldWallpaperPath, &record.OldWallpaperStyle);
    // A SavedCopyPath equal to the old path means there is no separate copy. That holds for
    // administrators, for an empty old path and when the copy would be the old file.
    record.SavedCopyPath = record.OldWallpaperPath;
    if (record.UserIsAdmin || record.OldWallpaperPath.empty()) {
        return;
    }
    const WStringView old = record.OldWallpaperPath;
    const auto cut = old.rfind(PathSeparator());
    // The copy goes in the old picture's folder, named kCopyBaseName plus the old extension. With
    // no separator in the path it is a bare name.
    WString copy(cut == WStringView::npos ? WStringView() : old.substr(0, cut + 1));
    copy += kCopyBaseName;
    copy += ExtensionOf(old);

    // The old wallpaper may itself carry the copy's name; copying it onto
    // itself and deleting "the copy" at exit would lose the user's file.
    std::error_code error;
    if (copy == record.OldWallpaperPath ||
        std::filesystem::equivalent(TextToPath(copy), TextToPath(record.OldWallpaperPath), error)) {
        return;
    }
    record.SavedCopyPath = copy;
    // Without a copy a later restore still re-applies the old path.
    if (ReplaceByCopy(record.OldWallpaperPath, record.SavedCopyPath)) {
        // The copy is hidden and marked as a system file only when it was made.
        files_.SetHiddenSystem(TextToPath(record.SavedCopyPath), true);
    }
}

void WallpaperApplier::RestoreOldWallpaper(OldWallpaperRecord& record, bool ask, DialogWindow* owner) {
    // Any answer but Yes leaves the record and the desktop as they are.
    if (ask && ui_.ShowMessage(owner, kRestoreQuestion, kCaption, mb::YesNo | mb::IconQuestion) != answer::Yes) {
        return;
    }
    // Marked before the attempt, whether or not the restore then succeeds.
    record.WallpaperRestored = true;
    if (record.KeptByDesktop) {
        RestoreOutcome outcome;
        {
            const auto turn = DesktopTurn(Turn::UntilTheEnd);
            outcome = desktop_.RestoreState();
        }
        if (outcome == RestoreOutcome::NothingRecorded) {
            ui_.ShowMessage(nullptr, kFileNotFound, kCaption, mb::IconError);
        } else if (outcome == RestoreOutcome::Refused) {
            ui_.ShowMessage(nullptr, kRefused, kCaption, mb::IconError);
        }
        return;
    }
    // With no separate copy the old path is applied as it stands. A missing file gets the
    // file-not-found box from Apply.
    if (record.UserIsAdmin || !HasSeparateCopy(record)) {
        ApplyWallpaper(record.OldWallpaperPath, static_cast<WallpaperPosition>(record.OldWallpaperStyle));
        return;
    }
    const std::filesystem::path copy = TextToPath(record.SavedCopyPath);
    // The copy is unhidden for the replace and hidden again afterwards.
    files_.SetHiddenSystem(copy, false);
    ReplaceByCopy(record.SavedCopyPath, record.OldWallpaperPath);
    ApplyWallpaper(record.OldWallpaperPath, static_cast<WallpaperPosition>(record.OldWallpaperStyle));
    // The copy stays for a later restore.
    std::error_code error;
    // symlink_status does not follow a link, so only a real file at the copy's path is hidden
    // again.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(copy, error))) {
        files_.SetHiddenSystem(copy, true);
    }
}

void WallpaperApplier::DeleteSavedCopy(const OldWallpaperRecord& record) {
    // State kept by the desktop is released; there is no file to delete.
    if (record.KeptByDesktop) {
        const auto turn = DesktopTurn(Turn::UntilTheEnd);
        desktop_.ReleaseState();
        return;
    }
    if (record.UserIsAdmin || !HasSeparateCopy(record)) {
        return;
    }
    const std::filesystem::path copy = TextToPath(record.SavedCopyPath);
    files_.SetHiddenSystem(copy, false);
    std::error_code error;
    // A removal that fails is ignored.
    std::filesystem::remove(copy, error);
}

void WallpaperApplier::EndBy(std::chrono::steady_clock::time_point deadline) {
    endBy_.store(deadline);
}

std::unique_lock<TimedGate> WallpaperApplier::DesktopTurn(Turn turn) {
    const auto deadline = endBy_.load();
    // A change that waits, or the absence of a deadline, takes the gate with a plain lock.
    if (turn == Turn::Wait || deadline == std::chrono::steady_clock::time_point::max()) {
        return std::unique_lock(applyMutex_);
    }
    // unique_lock given a time point calls TimedGate::try_lock_until.
    return std::unique_lock(applyMutex_, deadline);
}

bool WallpaperApplier::HasSeparateCopy(const OldWallpaperRecord& record) const {
    return !record.SavedCopyPath.empty() && record.SavedCopyPath != record.OldWallpaperPath;
}

bool WallpaperApplier::ReplaceByCopy(WStringView source, WStringView target) {
    const std::filesystem::path from = TextToPath(source);
    const std::filesystem::path to = TextToPath(target);
    // Copies to a fresh temporary file beside the target, then renames it over the target. The
    // target is therefore replaced in one step and never written in place.
    for (unsigned attempt = 0; attempt < 4; ++attempt) {
        const std::filesystem::path temporary = TextToPath(TemporaryNameBeside(target, attempt));
        if (!files_.CopyToNewFile(from, temporary)) {
            std::error_code error;
            // A source that no longer exists ends the attempts; otherwise the next name is tried.
            if (!std::filesystem::exists(from, error)) {
                return false;
            }
            continue; // most likely the temporary name was taken
        }
        // A hidden or system file in the way refuses to be replaced on Windows.
        files_.SetHiddenSystem(to, false);
        std::error_code error;
        std::filesystem::rename(temporary, to, error);
        if (!error) {
            return true;
        }
        // A failed rename removes the temporary file and makes no further attempt.
        std::filesystem::remove(temporary, error);
        return false;
    }
    return false;
}

} // namespace zarvo

#include "platform/linux/desktops/SnapshotDesktop.h"

#include "common/PathText.h"
#include "platform/linux/desktops/FieldList.h"
#include "platform/linux/files/RegularFile.h"
#include "platform/linux/session/StateFolder.h"
#include "platform/linux/settings/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo {

namespace {

constexpr char kVersion[] = "zarvo-snapshot 1";
constexpr char kCopyBaseName[] = "ZDesktopTempPic";

unsigned ModeOf(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? static_cast<unsigned>(status.st_mode & 0777) : 0600;
}

// A name that stays inside the folder it is looked up in.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

SnapshotDesktop::SnapshotDesktop(std::unique_ptr<SnapshotBackEnd> backEnd, std::filesystem::path folder)
    : backEnd_(std::move(backEnd)), folder_(std::move(folder)), paintable_(folder_) {}

bool SnapshotDesktop::SetWallpaper(const std::filesystem::path& image, int position) {
    return Apply(image, position) == SetOutcome::Set;
}

SetOutcome SnapshotDesktop::Apply(const std::filesystem::path& image, int position) {
    // The back end may read the picture, which a file system that never
    // answers can make last for ever: the record is not held meanwhile, so
    // the end of the program can still put the old wallpaper back. (The
    // changes themselves come one after the other from WallpaperApplier.)
    std::filesystem::path shown = image;
    if (!backEnd_->DecodesPictures()) {
        const PaintableCopy::Handed handed = paintable_.For(image);
        if (handed.file.empty()) {
            return handed.unreadable ? SetOutcome::Unreadable : SetOutcome::Refused;
        }
        shown = handed.file;
    }
    return Took(backEnd_->Apply(shown, position));
}

std::vector<ScreenArea> SnapshotDesktop::Screens() {
    return backEnd_->Screens();
}

SetOutcome SnapshotDesktop::ApplyEach(const std::vector<std::filesystem::path>& images, int position) {
    if (images.empty()) {
        return SetOutcome::Refused;
    }
    if (backEnd_->DecodesPictures()) {
        return Took(backEnd_->ApplyEach(images, position));
    }
    if (backEnd_->SpansPictures()) {
        const auto screens = backEnd_->Screens();
        if (screens.size() < 2) {
            return Apply(images.front(), position);
        }
        const PaintableCopy::Handed layout = paintable_.ForLayout(images, screens, position);
        if (layout.file.empty()) {
            return layout.unreadable ? SetOutcome::Unreadable : SetOutcome::Refused;
        }
        return Took(backEnd_->ApplySpanned(layout.file));
    }
    // Each screen's file is handed over as a single picture would be.
    std::vector<std::filesystem::path> shown;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const PaintableCopy::Handed handed = paintable_.For(images[i], i);
        if (handed.file.empty()) {
            return handed.unreadable ? SetOutcome::Unreadable : SetOutcome::Refused;
        }
        shown.push_back(handed.file);
    }
    return Took(backEnd_->ApplyEach(shown, position));
}

std::shared_ptr<PreparedPictures> SnapshotDesktop::Prepare(const std::vector<std::filesystem::path>& images,
                                                           int position) {
    return backEnd_->DecodesPictures() ? backEnd_->Prepare(images, position) : nullptr;
}

std::optional<SetOutcome> SnapshotDesktop::ShowPrepared(const PreparedPictures& prepared) {
    const auto outcome = backEnd_->ShowPrepared(prepared);
    return outcome ? std::optional(Took(*outcome)) : std::nullopt;
}

SetOutcome SnapshotDesktop::Took(SetOutcome outcome) {
    std::lock_guard lock(mutex_);
    if (outcome == SetOutcome::Set && recorded_) {
        // What is on show now is ours: a later start must not record it as the user's.
        stored_.ours = backEnd_->Mark().value_or(std::string());
        Save();
    }
    return outcome;
}

bool SnapshotDesktop::GetWallpaper(WString* path, std::uint32_t* style) {
    return backEnd_->GetWallpaper(path, style);
}

bool SnapshotDesktop::RecordState(bool keepCopy) {
    std::lock_guard lock(mutex_);
    folderUsable_ = StateFolder::Prepare(folder_);
    const auto mark = backEnd_->Mark();
    if (Load() && (!mark || (!stored_.ours.empty() && *mark == stored_.ours))) {
        // The program's own picture is still on show (it was killed, or the
        // user kept it): the state recorded before it is still the user's.
        recorded_ = true;
        return true;
    }
    ForgetSaved();
    stored_ = Stored{};
    stored_.backEnd = backEnd_->Name();
    const auto state = folderUsable_ ? backEnd_->Capture(folder_ / kSavedFolder) : backEnd_->Capture({});
    if (!state) {
        // Nothing to put back later; the restore says so.
        recorded_ = false;
        return true;
    }
    stored_.state = *state;
    recorded_ = true;
    if (keepCopy) {
        KeepCopy();
    }
    Save();
    return true;
}

RestoreOutcome SnapshotDesktop::RestoreState() {
    std::lock_guard lock(mutex_);
    if (!recorded_) {
        return RestoreOutcome::NothingRecorded;
    }
    const bool put = backEnd_->Put(stored_.state, folderUsable_ ? folder_ / kSavedFolder : std::filesystem::path());
    if (put && folderUsable_ && !stored_.copy.empty()) {
        PutCopyBack();
    }
    if (put) {
        paintable_.Forget();
    }
    stored_.ours.clear();
    Save();
    return put ? RestoreOutcome::Restored : RestoreOutcome::Refused;
}

void SnapshotDesktop::ReleaseState() {
    std::lock_guard lock(mutex_);
    if (!recorded_ || !folderUsable_) {
        return;
    }
    const auto mark = backEnd_->Mark();
    if (!stored_.ours.empty() && mark && *mark == stored_.ours) {
        return; // the next start still needs it
    }
    ForgetSaved();
    AtomicFile::Remove(folder_ / kFileName);
    paintable_.Forget();
}

bool SnapshotDesktop::Load() {
    if (!folderUsable_) {
        return false;
    }
    // Our record, never read through a link.
    const auto text = RegularFile::OpenAt(AT_FDCWD, (folder_ / kFileName).c_str(), false).ReadToEnd();
    const auto fields = text ? FieldList::Split(*text) : std::nullopt;
    if (!fields || fields->size() != 6 || (*fields)[0] != kVersion || (*fields)[1] != backEnd_->Name()) {
        return false;
    }
    stored_ = Stored{(*fields)[1], (*fields)[2], (*fields)[3], (*fields)[4], (*fields)[5]};
    return true;
}

void SnapshotDesktop::Save() {
    if (!folderUsable_) {
        return;
    }
    const std::string text =
        FieldList::Join({kVersion, stored_.backEnd, stored_.state, stored_.ours, stored_.copy, stored_.copyOf});
    AtomicFile::Replace(folder_ / kFileName, text, 0600, FolderRule::Private);
}

void SnapshotDesktop::KeepCopy() {
    WString picture;
    std::uint32_t style = 0;
    if (!folderUsable_ || !backEnd_->GetWallpaper(&picture, &style) || picture.empty()) {
        return;
    }
    const std::filesystem::path original = TextToPath(picture);
    // The user's picture may well be a link of the user's; it is read, not written.
    const RegularFile opened = RegularFile::Open(original);
    if (!opened.IsOpen()) {
        return;
    }
    const int source = opened.fd();
    const std::filesystem::path saved = folder_ / kSavedFolder;
    const std::string name = kCopyBaseName + original.extension().native();
    // Recorded only once the copy exists: a failed copy leaves no record
    // that a restore could act on.
    if (AtomicFile::MakeFolders(saved) == 0 &&
        AtomicFile::ReplaceFrom(source, saved / name, ModeOf(source), FolderRule::Private) == 0) {
        stored_.copy = name;
        stored_.copyOf = original.native();
    }
}

void SnapshotDesktop::PutCopyBack() {
    // The copy is read from our saved folder only, by a plain name, never
    // through a link, whatever the record says.
    const int saved = ::open((folder_ / kSavedFolder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (saved < 0) {
        return;
    }
    const RegularFile opened =
        IsPlainName(stored_.copy) ? RegularFile::OpenAt(saved, stored_.copy.c_str(), false) : RegularFile();
    ::close(saved);
    if (!opened.IsOpen()) {
        return;
    }
    const int copy = opened.fd();
    // It goes back only where the desktop, given its old state again, now
    // looks for its picture; the record's word alone puts no file anywhere.
    WString picture;
    std::uint32_t style = 0;
    if (backEnd_->GetWallpaper(&picture, &style) && !picture.empty() &&
        TextToPath(picture).native() == stored_.copyOf) {
        AtomicFile::ReplaceFrom(copy, TextToPath(picture), ModeOf(copy), FolderRule::UsersOwn);
    }
}

void SnapshotDesktop::ForgetSaved() {
    if (!folderUsable_) {
        return;
    }
    std::error_code error;
    std::filesystem::remove_all(folder_ / kSavedFolder, error);
}

} // namespace zarvo

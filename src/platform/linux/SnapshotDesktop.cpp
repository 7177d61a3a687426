#include "platform/linux/SnapshotDesktop.h"

#include "common/PathText.h"
#include "platform/linux/AtomicFile.h"
#include "platform/linux/FieldList.h"
#include "platform/linux/PosixFileOps.h"
#include "platform/linux/StateFolder.h"

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo {

namespace {

constexpr char kVersion[] = "zarvo-snapshot 1";
constexpr char kCopyBaseName[] = "ZDesktopTempPic";

std::optional<std::string> ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Copies source to target through a new file beside target that is renamed
// over it: target is replaced, never written through (a link there is not
// followed), and never seen half written. A source that is not a regular
// file is never opened (PosixFileOps reads it as it reads pictures).
bool ReplaceByCopy(const std::filesystem::path& source, const std::filesystem::path& target) {
    auto temporary = target;
    temporary += "." + std::to_string(::getpid()) + ".zarvo-tmp";
    std::error_code error;
    std::filesystem::remove(temporary, error);
    if (!PosixFileOps().CopyToNewFile(source, temporary)) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace

SnapshotDesktop::SnapshotDesktop(std::unique_ptr<SnapshotBackEnd> backEnd, std::filesystem::path folder)
    : backEnd_(std::move(backEnd)), folder_(std::move(folder)) {}

bool SnapshotDesktop::SetWallpaper(const std::filesystem::path& image, int position) {
    return Apply(image, position) == SetOutcome::Set;
}

SetOutcome SnapshotDesktop::Apply(const std::filesystem::path& image, int position) {
    // The back end may read the picture, which a file system that never
    // answers can make last for ever: the record is not held meanwhile, so
    // the end of the program can still put the old wallpaper back. (The
    // changes themselves come one after the other from WallpaperApplier.)
    const SetOutcome outcome = backEnd_->Apply(image, position);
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
    if (!stored_.copy.empty()) {
        // The picture file as it was at start, under its old name.
        ReplaceByCopy(folder_ / kSavedFolder / stored_.copy, stored_.copyOf);
    }
    const bool put = backEnd_->Put(stored_.state);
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
}

bool SnapshotDesktop::Load() {
    if (!folderUsable_) {
        return false;
    }
    const auto text = ReadFile(folder_ / kFileName);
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
    AtomicFile::Replace(folder_ / kFileName, text, 0600, std::string(".") + kFileName + ".tmp");
}

void SnapshotDesktop::KeepCopy() {
    WString picture;
    std::uint32_t style = 0;
    if (!folderUsable_ || !backEnd_->GetWallpaper(&picture, &style) || picture.empty()) {
        return;
    }
    const std::filesystem::path original = TextToPath(picture);
    std::error_code error;
    if (!std::filesystem::is_regular_file(original, error)) {
        return;
    }
    const std::filesystem::path saved = folder_ / kSavedFolder;
    if (AtomicFile::MakeFolders(saved) != 0) {
        return;
    }
    const std::string name = kCopyBaseName + original.extension().native();
    // Recorded only once the copy exists: a failed copy leaves no record
    // that a restore could act on.
    if (ReplaceByCopy(original, saved / name)) {
        stored_.copy = name;
        stored_.copyOf = original.native();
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

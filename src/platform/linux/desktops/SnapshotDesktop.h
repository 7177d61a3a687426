#pragma once

#include "platform/linux/desktops/SnapshotBackEnd.h"
#include "platform/linux/images/PaintableCopy.h"

#include <memory>
#include <mutex>
#include <string>

namespace zarvo {

// Keeps the wallpaper state a Linux back end found at start in the program's
// private state folder, so that it outlives the process: a program killed
// with its own picture on show finds the user's state again at the next
// start instead of taking its own picture for the user's.
class SnapshotDesktop : public Desktop {
public:
    // folder: the private state folder; empty keeps the snapshot in memory only.
    SnapshotDesktop(std::unique_ptr<SnapshotBackEnd> backEnd, std::filesystem::path folder);

    bool SetWallpaper(const std::filesystem::path& image, int position) override;
    SetOutcome Apply(const std::filesystem::path& image, int position) override;
    std::vector<ScreenArea> Screens() override;
    SetOutcome ApplyEach(const std::vector<std::filesystem::path>& images, int position) override;
    // Only where the program decodes the pictures itself.
    std::shared_ptr<PreparedPictures> Prepare(const std::vector<std::filesystem::path>& images, int position) override;
    std::optional<SetOutcome> ShowPrepared(const PreparedPictures& prepared) override;
    bool GetWallpaper(WString* path, std::uint32_t* style) override;

    bool RecordState(bool keepCopy) override;
    RestoreOutcome RestoreState() override;
    void ReleaseState() override;

    static constexpr const char* kFileName = "wallpaper-snapshot";
    // Pictures saved with a snapshot: a copy of the picture file, the screen.
    static constexpr const char* kSavedFolder = "saved";

private:
    struct Stored {
        std::string backEnd;
        std::string state;
        // The mark of the state this program set last, while it is on show.
        std::string ours;
        // The private copy of the old picture file and where it came from.
        std::string copy;
        std::string copyOf;
    };

    // After the back end's change: what is on show now is ours.
    SetOutcome Took(SetOutcome outcome);
    bool Load();
    void Save();
    void KeepCopy();
    // The saved copy of the old picture file, back under its old name.
    void PutCopyBack();
    void ForgetSaved();

    std::unique_ptr<SnapshotBackEnd> backEnd_;
    std::filesystem::path folder_;
    // Changes come one at a time (WallpaperApplier), so the copy needs no lock.
    PaintableCopy paintable_;
    bool folderUsable_ = false;
    std::mutex mutex_;
    bool recorded_ = false;
    Stored stored_;
};

} // namespace zarvo

/*
 * Drives WallpaperApplier against a real GNOME GSettingsDesktop. The fixture points its keyfile
 * store, home, config folder and state folder into a temporary directory for each test. The tests
 * apply pictures at every position and read them back, and they check the boxes shown through a
 * scripted user interface for missing files, refused writes and unknown desktops. They also walk
 * the save, restore and delete cycle of OldWallpaperRecord for a non-administrator (a copy beside
 * the picture), an administrator (the path itself) and the desktop from CreateDesktop (a copy in
 * the private state folder). The last tests plant links and edit the saved snapshot record to show
 * that nothing outside those folders is read or written.
 */
#include "engine/WallpaperApplier.h"

#include "common/PathText.h"
#include "host/ScriptedUserInterface.h"
#include "platform/Desktop.h"
#include "platform/FileOps.h"
#include "platform/SystemInfo.h"
#include "platform/linux/desktops/FieldList.h"
#include "platform/linux/desktops/GSettingsDesktop.h"
#include "platform/linux/desktops/ProcessRunner.h"
#include "unit/linux/DesktopTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace zarvo {
namespace {

using namespace desktoptest;
namespace fs = std::filesystem;

// The real GNOME back end: gsettings with its keyfile store in a private home.
// Used on its own it keeps no state of its own, as the Windows desktop does,
// so the applier keeps the path, the style and the hidden copy.
class WallpaperApplierTest : public ::testing::Test {
protected:
    // The environment is set before the desktop is built, so gsettings writes a keyfile under this
    // test's .config, and the private state folder lands under the test's own state path.
    void SetUp() override {
        env_.Set("HOME", dir_.path().string());
        env_.Set("XDG_CONFIG_HOME", (dir_.path() / ".config").string());
        env_.Set("GSETTINGS_BACKEND", "keyfile");
        env_.Set("XDG_CURRENT_DESKTOP", "GNOME");
        env_.Unset("DESKTOP_SESSION");
        env_.Set("XDG_STATE_HOME", (dir_.path() / "state").string());
        desktop_ = std::make_unique<GSettingsDesktop>(GSettingsDesktop::Flavor::Gnome);
        files_ = CreateFileOps();
        applier_ = std::make_unique<WallpaperApplier>(*desktop_, ui_, system_, *files_);
        pictures_ = dir_.path() / "Pictures";
        fs::create_directories(pictures_);
    }

    // Writes the content to a file in Pictures and returns its path; the tests pass plain text, so
    // applying here never needs a decodable image.
    fs::path Picture(const std::string& name, const std::string& content) {
        WriteWholeFile(pictures_ / name, content);
        return pictures_ / name;
    }
    // Returns the path the applier reports and fills style through the pointer.
    WString Current(std::uint32_t* style) {
        WString path;
        applier_->GetCurrentWallpaper(&path, style);
        return path;
    }

    // Declared first so it is destroyed last, after everything that uses paths inside it; env_
    // puts the environment back before the directory goes.
    TempDir dir_;
    ScopedEnv env_;
    fs::path pictures_;
    test::ScriptedUserInterface ui_;
    FixedSystemInfo system_;
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<FileOps> files_;
    // Declared last because it refers to desktop_, ui_, system_ and files_; members are destroyed
    // in reverse order, so it goes before them.
    std::unique_ptr<WallpaperApplier> applier_;
};

TEST_F(WallpaperApplierTest, AppliesWithEveryPositionAndReadsItBack) {
    const fs::path file = Picture("sea view.jpg", "jpeg");
    for (int position = 0; position <= 4; ++position) {
        ASSERT_TRUE(applier_->ApplyWallpaper(PathToText(file), position));
        // Starting at 99, outside the 0 to 4 range, makes a call that leaves style untouched fail
        // the check.
        std::uint32_t style = 99;
        EXPECT_EQ(Current(&style), PathToText(file));
        EXPECT_EQ(style, static_cast<std::uint32_t>(position));
    }
    EXPECT_TRUE(ui_.Boxes().empty());
}

TEST_F(WallpaperApplierTest, MissingFileIsReportedWithoutOwner) {
    const fs::path file = Picture("kept.bmp", "bmp");
    ASSERT_TRUE(applier_->ApplyWallpaper(PathToText(file), 2));
    // A path that does not exist and an empty path each give one error box with no owner window;
    // ClearRecords keeps each case's count at one.
    for (const WString& missing : {PathToText(pictures_ / "gone.jpg"), WString()}) {
        ui_.ClearRecords();
        EXPECT_FALSE(applier_->ApplyWallpaper(missing, 0));
        ASSERT_EQ(ui_.Boxes().size(), 1u);
        const auto box = ui_.Boxes()[0];
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.text, u"Fatal error file not found!");
        EXPECT_EQ(box.caption, u"Zarvo Desktop");
        EXPECT_EQ(box.flags, mb::IconError);
    }
    std::uint32_t style = 0;
    EXPECT_EQ(Current(&style), PathToText(file)); // nothing else changed
    EXPECT_EQ(style, 2u);
}

TEST_F(WallpaperApplierTest, RefusalIsReportedAsMissingPrivilege) {
    // Without its schemas the desktop's settings cannot be written.
    env_.Set("XDG_DATA_DIRS", (dir_.path() / "no-schemas").string());
    // With XDG_DATA_DIRS pointing at a folder without schemas, gsettings cannot write, and the
    // applier reports this as a privilege message.
    EXPECT_FALSE(applier_->ApplyWallpaper(PathToText(Picture("a.jpg", "x")), 0));
    ASSERT_EQ(ui_.BoxTexts(), std::vector<WString>{u"You don't have required privilege to change your wallpaper."});
    EXPECT_EQ(ui_.Boxes()[0].owner, nullptr);
    EXPECT_EQ(ui_.Boxes()[0].flags, mb::IconError);
}

TEST_F(WallpaperApplierTest, ConcurrentAppliesAllSucceed) {
    const fs::path a = Picture("a.jpg", "a");
    const fs::path b = Picture("b.jpg", "b");
    std::vector<std::thread> threads;
    std::atomic<int> succeeded{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < 3; ++k) {
                // Four threads apply three times each: t % 2 alternates the picture and t % 5
                // gives positions 0 to 3. All 12 calls must succeed, and the final path is
                // whichever write landed last.
                succeeded += applier_->ApplyWallpaper(PathToText(t % 2 ? a : b), t % 5) ? 1 : 0;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(succeeded, 12);
    std::uint32_t style = 0;
    const WString now = Current(&style);
    EXPECT_TRUE(now == PathToText(a) || now == PathToText(b));
}

TEST_F(WallpaperApplierTest, NonAdministratorKeepsACopyAndRestoresFromIt) {
    const fs::path old = Picture("sea.jpg", "the old picture");
    ASSERT_TRUE(applier_->ApplyWallpaper(PathToText(old), 3));
    OldWallpaperRecord record;
    applier_->SaveOldWallpaper(record);
    // A non-administrator's copy is ZDesktopTempPic plus the old picture's extension, placed
    // beside the old picture; FixedSystemInfo's admin is left unset here.
    const fs::path copy = pictures_ / "ZDesktopTempPic.jpg";
    EXPECT_FALSE(record.UserIsAdmin);
    EXPECT_EQ(record.OldWallpaperPath, PathToText(old));
    EXPECT_EQ(record.OldWallpaperStyle, 3u);
    EXPECT_EQ(record.SavedCopyPath, PathToText(copy));
    EXPECT_EQ(ReadWholeFile(copy), "the old picture");

    // The user's file changes meanwhile; the restore puts the saved picture back.
    ASSERT_TRUE(applier_->ApplyWallpaper(PathToText(Picture("other.bmp", "other")), 0));
    // The user's file is overwritten after the save, so the restore can only bring "the old
    // picture" back from the copy's bytes.
    WriteWholeFile(old, "overwritten");
    // The flag is reset so the check after the restore proves that this call set it.
    record.WallpaperRestored = false;
    // Only its address matters: the box must name it as owner.
    alignas(DialogWindow*) char mainDialogStorage[sizeof(void*)];
    auto* mainDialog = reinterpret_cast<DialogWindow*>(mainDialogStorage);
    ui_.QueueAnswer(answer::Yes);
    // With true the applier asks first, and the queued Yes lets it go on to copy the saved bytes
    // back over the old file and reapply style 3.
    applier_->RestoreOldWallpaper(record, true, mainDialog);
    ASSERT_EQ(ui_.Boxes().size(), 1u);
    EXPECT_EQ(ui_.Boxes()[0].owner, mainDialog);
    EXPECT_EQ(ui_.Boxes()[0].text, u"Do you want to restore your old wallpaper's settings.");
    EXPECT_EQ(ui_.Boxes()[0].caption, u"Zarvo Desktop");
    EXPECT_EQ(ui_.Boxes()[0].flags, mb::YesNo | mb::IconQuestion);
    EXPECT_TRUE(record.WallpaperRestored);
    EXPECT_EQ(ReadWholeFile(old), "the old picture");
    std::uint32_t style = 0;
    EXPECT_EQ(Current(&style), PathToText(old));
    EXPECT_EQ(style, 3u);
    EXPECT_TRUE(fs::exists(copy)); // kept for a later restore

    // Deleting the saved copy removes only the copy in Pictures; the user's restored file stays.
    applier_->DeleteSavedCopy(record);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(old));
}

TEST_F(WallpaperApplierTest, AnsweringNoChangesNothing) {
    const fs::path old = Picture("sea.jpg", "old");
    ASSERT_TRUE(applier_->ApplyWallpaper(PathToText(old), 1));
    OldWallpaperRecord record;
    applier_->SaveOldWallpaper(record);
    const fs::path now = Picture("now.jpg", "now");
    ASSERT_TRUE(applier_->ApplyWallpaper(PathToText(now), 2));
    record.WallpaperRestored = false;
    ui_.QueueAnswer(answer::No);
    // A No leaves WallpaperRestored false and keeps the picture and style applied after the save.
    applier_->RestoreOldWallpaper(record, true, nullptr);
    EXPECT_FALSE(record.WallpaperRestored);
    std::uint32_t style = 0;
    EXPECT_EQ(Current(&style), PathToText(now));
    EXPECT_EQ(style, 2u);
}

TEST_F(WallpaperApplierTest, AdministratorRestoresTheOldPathWithoutACopy) {
    // With admin set, SaveOldWallpaper records the old path itself as the saved copy and writes no
    // ZDesktopTempPic file.
    system_.admin = true;
    const fs::path old = Picture("sea.bmp", "old");
    ASSERT_TRUE(applier_->ApplyWallpaper(PathToText(old), 4));
    OldWallpaperRecord record;
    applier_->SaveOldWallpaper(record);
    EXPECT_TRUE(record.UserIsAdmin);
    EXPECT_EQ(record.SavedCopyPath, record.OldWallpaperPath);
    EXPECT_FALSE(fs::exists(pictures_ / "ZDesktopTempPic.bmp"));

    ASSERT_TRUE(applier_->ApplyWallpaper(PathToText(Picture("now.jpg", "now")), 0));
    record.WallpaperRestored = false;
    // False skips the question, so no box appears. DeleteSavedCopy must then leave the old file,
    // because the saved copy is the user's own path.
    applier_->RestoreOldWallpaper(record, false, nullptr);
    EXPECT_TRUE(ui_.Boxes().empty());
    EXPECT_TRUE(record.WallpaperRestored);
    std::uint32_t style = 0;
    EXPECT_EQ(Current(&style), PathToText(old));
    EXPECT_EQ(style, 4u);
    applier_->DeleteSavedCopy(record);
    EXPECT_TRUE(fs::exists(old));
}

TEST_F(WallpaperApplierTest, NoWallpaperAtStartMeansNoCopyAndAMissingFileOnRestore) {
    // An empty picture-uri means there is no wallpaper, so nothing is saved, and restoring from
    // the empty record reports one missing file.
    ASSERT_TRUE(
        ProcessRunner::Run({"gsettings", "set", "org.gnome.desktop.background", "picture-uri", "''"}).Succeeded());
    OldWallpaperRecord record;
    applier_->SaveOldWallpaper(record);
    EXPECT_TRUE(record.OldWallpaperPath.empty());
    EXPECT_TRUE(record.SavedCopyPath.empty());
    applier_->RestoreOldWallpaper(record, false, nullptr);
    EXPECT_EQ(ui_.BoxTexts(), std::vector<WString>{u"Fatal error file not found!"});
    applier_->DeleteSavedCopy(record);
}

TEST_F(WallpaperApplierTest, OldWallpaperCarryingTheCopysNameIsNeverDeleted) {
    // The user's own picture already carries the copy's name, so the record's saved copy equals
    // the old path and deleting it must not remove the user's file.
    const fs::path old = Picture("ZDesktopTempPic.jpg", "mine");
    ASSERT_TRUE(applier_->ApplyWallpaper(PathToText(old), 0));
    OldWallpaperRecord record;
    applier_->SaveOldWallpaper(record);
    EXPECT_EQ(record.SavedCopyPath, record.OldWallpaperPath);
    applier_->RestoreOldWallpaper(record, false, nullptr);
    applier_->DeleteSavedCopy(record);
    EXPECT_EQ(ReadWholeFile(old), "mine");
}

TEST_F(WallpaperApplierTest, ALinkPlantedAtTheCopysNameIsReplacedNotFollowed) {
    const fs::path victim = dir_.path() / "victim.txt";
    WriteWholeFile(victim, "untouched");
    const fs::path copy = pictures_ / "ZDesktopTempPic.jpg";
    const fs::path old = Picture("sea.jpg", "old picture");
    ASSERT_TRUE(applier_->ApplyWallpaper(PathToText(old), 0));
    // Both a link to an existing file and a dangling link sit at the copy's name. Saving must put
    // a regular file holding the old picture there, leave victim as it was and never create the
    // link's target.
    for (const bool dangling : {false, true}) {
        fs::remove(copy);
        fs::create_symlink(dangling ? dir_.path() / "nowhere" : victim, copy);
        OldWallpaperRecord record;
        applier_->SaveOldWallpaper(record);
        EXPECT_EQ(ReadWholeFile(victim), "untouched");
        EXPECT_FALSE(fs::exists(dir_.path() / "nowhere"));
        EXPECT_FALSE(fs::is_symlink(copy));
        EXPECT_EQ(ReadWholeFile(copy), "old picture");
        applier_->DeleteSavedCopy(record);
    }
    // No temporary file is left beside the copy.
    std::vector<fs::path> left;
    // Only file names are kept, so the single expected entry compares without the folder prefix.
    for (const auto& entry : fs::directory_iterator(pictures_)) {
        left.push_back(entry.path().filename());
    }
    EXPECT_EQ(left, std::vector<fs::path>{"sea.jpg"});
}

TEST_F(WallpaperApplierTest, ADesktopWithNoKnownWayIsToldOnce) {
    // A Wayland compositor we know nothing about.
    env_.Unset("XDG_CURRENT_DESKTOP");
    // With no desktop name, no X display and an unknown Wayland display, CreateDesktop has no way
    // to set the wallpaper.
    env_.Unset("DISPLAY");
    env_.Set("WAYLAND_DISPLAY", "wayland-9");
    auto desktop = CreateDesktop();
    WallpaperApplier applier(*desktop, ui_, system_, *files_);
    const fs::path file = Picture("a.jpg", "x");
    // Two failing applies give a single box: this applier tells the user only the first time.
    EXPECT_FALSE(applier.ApplyWallpaper(PathToText(file), 0));
    EXPECT_FALSE(applier.ApplyWallpaper(PathToText(file), 0));
    ASSERT_EQ(ui_.BoxTexts(), std::vector<WString>{u"The wallpaper cannot be changed here: this desktop offers no "
                                                   u"way to set it that Zarvo Desktop knows!"});
    EXPECT_EQ(ui_.Boxes()[0].caption, u"Zarvo Desktop");
}

// On Linux the desktop keeps the state; the copy of the old picture file
// lives in the program's private folder, never beside the user's file.
TEST_F(WallpaperApplierTest, LinuxCopyLivesInThePrivateFolderAndComesBack) {
    // This test uses CreateDesktop instead of the bare back end, and the record then says
    // KeptByDesktop with the copy under the state folder.
    auto desktop = CreateDesktop();
    WallpaperApplier applier(*desktop, ui_, system_, *files_);
    const fs::path old = Picture("sea.jpg", "the old picture");
    ASSERT_TRUE(applier.ApplyWallpaper(PathToText(old), 3));
    OldWallpaperRecord record;
    applier.SaveOldWallpaper(record);
    EXPECT_TRUE(record.KeptByDesktop);
    const fs::path copy = dir_.path() / "state" / "zarvo-desktop" / "saved" / "ZDesktopTempPic.jpg";
    EXPECT_EQ(ReadWholeFile(copy), "the old picture");
    // The zarvo-desktop folder, two levels up from the copy, must be readable, writable and
    // searchable by its owner only.
    EXPECT_EQ(fs::status(copy.parent_path().parent_path()).permissions(), fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(pictures_ / "ZDesktopTempPic.jpg"));

    ASSERT_TRUE(applier.ApplyWallpaper(PathToText(Picture("other.bmp", "other")), 0));
    WriteWholeFile(old, "overwritten");
    // No question is asked with false; the restore still rewrites the user's file from the private
    // copy and reapplies style 3.
    applier.RestoreOldWallpaper(record, false, nullptr);
    EXPECT_EQ(ReadWholeFile(old), "the old picture");
    std::uint32_t style = 0;
    EXPECT_EQ(Current(&style), PathToText(old));
    EXPECT_EQ(style, 3u);
    applier.DeleteSavedCopy(record);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(ui_.Boxes().empty());
}

// A record of the snapshot changed behind the program's back, found by the
// next start: the saved copy is read from the saved folder only, and put back
// only where the desktop, given its old state again, looks for its picture.
TEST_F(WallpaperApplierTest, ATamperedSnapshotRecordReadsAndWritesNothingElsewhere) {
    const fs::path outside = dir_.path() / "outside";
    fs::create_directories(outside);
    WriteWholeFile(outside / "secret", "secret");
    WriteWholeFile(outside / "destination", "destination");
    const fs::path folder = dir_.path() / "state" / "zarvo-desktop";
    // The snapshot record is a FieldList of six fields; the enum below names field 4 as the saved
    // copy and field 5 as the place it is copied back to.
    const fs::path record = folder / "wallpaper-snapshot";
    enum Field { kCopy = 4, kCopyOf = 5 };
    struct Case {
        const char* what;
        Field field;
        std::string value;
        bool linkInSaved; // the saved copy itself replaced by a link to the secret
    };
    const Case cases[] = {
        {"a saved copy named by a path out of the saved folder", kCopy, "../../outside/secret", false},
        {"a saved copy named by an absolute path", kCopy, (outside / "secret").native(), false},
        {"a saved copy that is a link", kCopy, "ZDesktopTempPic.jpg", true},
        {"another destination", kCopyOf, (outside / "destination").native(), false},
        {"a destination up from the picture's folder", kCopyOf, (pictures_ / ".." / "outside" / "secret").native(),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rewriting sea.jpg starts every case from the same picture content.
        const fs::path old = Picture("sea.jpg", "the old picture");
        {
            auto desktop = CreateDesktop();
            WallpaperApplier applier(*desktop, ui_, system_, *files_);
            ASSERT_TRUE(applier.ApplyWallpaper(PathToText(old), 3));
            OldWallpaperRecord first;
            applier.SaveOldWallpaper(first);
            ASSERT_TRUE(applier.ApplyWallpaper(PathToText(Picture("other.bmp", "other")), 0));
            // Killed here: the record stays for the next start.
        }
        WriteWholeFile(old, "overwritten");
        // One field is replaced by the tampered value and the list is written back; in the link
        // case the saved copy itself becomes a symlink to the secret.
        auto fields = FieldList::Split(ReadWholeFile(record));
        ASSERT_TRUE(fields && fields->size() == 6);
        (*fields)[c.field] = c.value;
        WriteWholeFile(record, FieldList::Join(*fields));
        if (c.linkInSaved) {
            fs::remove(folder / "saved" / c.value);
            fs::create_symlink(outside / "secret", folder / "saved" / c.value);
        }

        // A fresh applier reads the tampered record. The desktop's own path and style come back,
        // but the bad copy or destination is refused, so the user's file stays overwritten and the
        // outside folder keeps exactly its two original files.
        auto desktop = CreateDesktop();
        WallpaperApplier applier(*desktop, ui_, system_, *files_);
        OldWallpaperRecord next;
        applier.SaveOldWallpaper(next);
        applier.RestoreOldWallpaper(next, false, nullptr);
        std::uint32_t style = 0;
        EXPECT_EQ(Current(&style), PathToText(old)); // the desktop's own state is back
        EXPECT_EQ(ReadWholeFile(old), "overwritten");
        EXPECT_EQ(ReadWholeFile(outside / "secret"), "secret");
        EXPECT_EQ(ReadWholeFile(outside / "destination"), "destination");
        EXPECT_EQ(test::NamesIn(outside), (std::vector<fs::path>{"destination", "secret"}));
        applier.DeleteSavedCopy(next);
    }
    // None of the refusals is reported to the user with a message box.
    EXPECT_TRUE(ui_.Boxes().empty());
}

} // namespace
} // namespace zarvo

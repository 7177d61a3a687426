/*
 * Drives ScanJob end to end with a test rig. A fake registry holds the stored settings, a real or
 * gated directory reader lists image folders on disk, a fake desktop records each wallpaper
 * change, and a dispatcher runs the user-interface queue the job posts to. A test stores settings,
 * builds the job with MakeJob or StartJob, and then calls Finish to serve the queue until the scan
 * ends and the countdown's first tick is shown. The cases cover settings that choose folders,
 * order and position; error boxes and aborts; escape and cancel; ending while a scan or a change
 * is still running; the resume record; and folder watching. View calls must come only from the
 * dispatcher's thread and never after the job is gone.
 */
#include "engine/ScanJob.h"

#include "engine/ImageScan.h"
#include "host/GatedDirectoryReader.h"
#include "host/JobRig.h"
#include "host/TestRegistry.h"
#include "platform/DirectoryReader.h"
#include "settings/AppSettings.h"
#include "settings/SettingsKeys.h"
#include "ui/RecordDialogWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

namespace zarvo {
namespace {

using test::Ascii;
using namespace std::chrono_literals;

// These are the exact texts of the two fatal boxes the tests expect.
constexpr WStringView kSettingsMissing = u"Fatal error setting cannot be found.";
constexpr WStringView kNoImage = u"Fatal error Zarvo Desktop found no image in the target directory!";

// Store writes these values under keys::Settings. The zero defaults let designated initializers
// set only the values a test cares about.
struct StoredSettings {
    std::uint32_t loading = 0;
    std::uint32_t position = 0;
    std::uint32_t sort = 0;
    std::uint32_t subDir = 0;
};

class ScanJobTest : public ::testing::Test {
protected:
    ScanJobTest() {
        // Boxes the job raises are expected to be owned by the loading window.
        rig_.views.boxOwner = &loadingWindow_;
        // What the main dialog does with the job's stop request: it destroys
        // the loading dialog, which ends the job, and lets go of it.
        rig_.views.onServiceAbort = [this] { job_.reset(); };
        // The main dialog's interval, which differs from what the registry holds.
        settings_.Hours = 0;
        // Hours 0 and Minutes 3 in the dialog differ from 7 and 7 in the registry. A first tick of
        // 00 : 02 : 59 therefore proves the job used the dialog's interval.
        settings_.Minutes = 3;
        registry_.SetDword(keys::Settings, keys::Hours, 7);
        registry_.SetDword(keys::Settings, keys::Minutes, 7);
    }

    // The order matters. Release any gate, drop the job, wait for the threads of ended jobs, and
    // then drain the queue of whatever they posted.
    ~ScanJobTest() override {
        // A scan held at a gate could never end.
        if (gate_ != nullptr) {
            gate_->Release();
        }
        job_.reset();
        ScanJob::WaitForEndedJobs();
        rig_.dispatcher.RunPending();
    }

    // Also writes the directory count under keys::Dirs, which decides how many listed folders are
    // scanned.
    void Store(const StoredSettings& stored, std::uint32_t count) {
        registry_.SetDword(keys::Settings, keys::Loading, stored.loading);
        registry_.SetDword(keys::Settings, keys::Position, stored.position);
        registry_.SetDword(keys::Settings, keys::Sort, stored.sort);
        registry_.SetDword(keys::Settings, keys::SubDir, stored.subDir);
        registry_.SetDword(keys::Dirs, keys::Count, count);
    }

    // Builds the job without starting it, so a test can set options such as SetCountdownSeen
    // before Start.
    void MakeJob() {
        job_ = std::make_unique<ScanJob>(ScanJob::Services{registry_.registry(), *reader_, rig_.applier, rig_.ui,
                                                           rig_.dispatcher, rig_.clock, rig_.resume},
                                         settings_, rig_.views.Views());
    }

    bool StartJob() {
        MakeJob();
        return job_->Start();
    }

    // Serves the user-interface queue until the scan has ended and, when it
    // handed over, the first tick of the countdown has been shown.
    void Finish() {
        // Stops once the job is destroyed or has stopped scanning. RunUntil returning false fails
        // the test.
        ASSERT_TRUE(rig_.dispatcher.RunUntil([this] { return !job_ || !job_->IsScanning(); }));
        if (job_ && job_->IsCounting()) {
            // After a handover, waits until the clock has begun one sleep before draining the
            // queue once more, so the first tick is there to see.
            ASSERT_TRUE(rig_.clock.AwaitSleeps(1));
        }
        rig_.dispatcher.RunPending();
    }

    // Changes the user asks for are made on another thread: waits until the
    // desktop has seen count changes in all.
    void AwaitChanges(std::size_t count) {
        ASSERT_TRUE(rig_.dispatcher.RunUntil([&] { return rig_.desktop.ChangeCount() >= count; }));
        // The second check catches changes beyond the count waited for.
        EXPECT_EQ(rig_.desktop.ChangeCount(), count);
    }

    // Waits until the scan's first apply is held at the desktop's closed door.
    void AwaitFirstApply() {
        // The 30-second limit turns a hang into a failure instead of a stuck run.
        const auto guard = std::chrono::steady_clock::now() + 30s;
        while (rig_.desktop.Waiting() == 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), guard);
            std::this_thread::yield();
        }
    }

    // The images of a folder in the order the platform's reader lists them.
    std::vector<WString> ListedImages(const std::string& folder) {
        std::vector<WString> images;
        // The empty last component gives the folder path a trailing separator before it is opened.
        auto listing = reader_->Open((rig_.dir / folder / "").native());
        DirectoryReader::Entry entry;
        while (listing && listing->Next(entry)) {
            // Keeps only files that ImageScan takes as images, so the expected rows match what the
            // scan lists.
            if (!entry.isDirectory && ImageScan::IsImageName(entry.name)) {
                images.push_back(PathToText(rig_.dir / folder / std::filesystem::path(entry.name)));
            }
        }
        return images;
    }

    std::vector<WString> Boxes() const { return rig_.ui.BoxTexts(); }

    test::JobRig rig_;
    test::TestRegistry registry_;
    // Replaced by a gated reader in the deep-tree test.
    std::unique_ptr<DirectoryReader> reader_ = CreateDirectoryReader();
    // Set when reader_ is a gated one.
    test::GatedDirectoryReader* gate_ = nullptr;
    // Stands in for the loading dialog's window, which owns the job's boxes.
    RecordDialogWindow loadingWindow_;
    AppSettings settings_;
    std::unique_ptr<ScanJob> job_;
};

TEST_F(ScanJobTest, ScansListsAppliesTheFirstAndHandsOverToTheCountdown) {
    const auto first = rig_.MakeImages("one", {"b.jpg", "A.JPG", "notes.txt"});
    const auto second = rig_.MakeImages("two", {"c.bmp"});
    rig_.views.directories = {rig_.Folder("one"), rig_.Folder("two")};
    // Position 2 is stored in the registry and loading 0 shows the loading dialog; notes.txt is
    // not an image and must be left out of the rows.
    Store({.loading = 0, .position = 2}, 2);

    ASSERT_TRUE(StartJob());
    EXPECT_TRUE(rig_.views.loadingVisible);
    EXPECT_EQ(rig_.views.stateTexts, std::vector<WString>{u"Please Wait"});
    Finish();

    // By name is the reader's order; Linux lists like NTFS, without regard to case.
    const std::vector<WString> expected = CreateDirectoryReader() && first[0] < first[1]
                                              ? std::vector<WString>{first[1], first[0], second[0]}
                                              : std::vector<WString>{first[1], first[0], second[0]};
    EXPECT_EQ(rig_.views.rows, expected);
    ASSERT_EQ(rig_.desktop.ChangeCount(), 1u);
    EXPECT_EQ(PathToText(rig_.desktop.Changes()[0].image), expected[0]);
    EXPECT_EQ(rig_.desktop.Changes()[0].position, 2) << "the position comes from the registry";
    EXPECT_EQ(rig_.views.selectedRows, std::vector<int>{0});
    EXPECT_EQ(rig_.views.currentNames, std::vector<WString>{FileNameOf(expected[0])}) << "the name, not the path";
    EXPECT_FALSE(rig_.views.loadingVisible);
    ASSERT_FALSE(rig_.views.progressTexts.empty());
    for (const auto& text : rig_.views.progressTexts) {
        EXPECT_EQ(text, FileNameOf(text)) << "bare names only";
    }
    EXPECT_EQ(rig_.views.progressTexts.back(), FileNameOf(second[0])) << "the last file examined";
    EXPECT_TRUE(job_->IsCounting());
    // Three minutes less the first second gives 00 : 02 : 59.
    EXPECT_EQ(Ascii(rig_.views.stateTexts.back()), "00 : 02 : 59") << "the main dialog's interval, not the registry's";
    EXPECT_TRUE(Boxes().empty());
    // Every view call reached the views on the dispatcher's thread.
    EXPECT_EQ(rig_.views.CallsFromOtherThreads(), 0);
}

TEST_F(ScanJobTest, ShuffledOrderIsListedAndItsFirstRowApplied) {
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        names.push_back("p" + std::to_string(i) + ".jpg");
    }
    auto paths = rig_.MakeImages("many", names);
    rig_.views.directories = {rig_.Folder("many")};
    // Sort 1 shuffles. The rows must be a permutation of the twelve files, and the desktop gets
    // whatever became row 0.
    Store({.sort = 1}, 1);

    ASSERT_TRUE(StartJob());
    Finish();
    ASSERT_EQ(rig_.views.rows.size(), paths.size());
    EXPECT_TRUE(std::is_permutation(rig_.views.rows.begin(), rig_.views.rows.end(), paths.begin()));
    EXPECT_EQ(PathToText(rig_.desktop.Changes().at(0).image), rig_.views.rows[0]);
    // The loading dialog stays up until the order is settled, so "Shuffling" is seen.
    EXPECT_EQ(Ascii(rig_.views.progressTexts.back()), "Shuffling");
    EXPECT_FALSE(rig_.views.loadingVisible);
}

TEST_F(ScanJobTest, IncompleteSettingsEndTheJobBeforeAnyScan) {
    rig_.MakeImages("one", {"a.jpg"});
    rig_.views.directories = {rig_.Folder("one")};
    const struct {
        const char* what;
        std::function<void(test::TestRegistry&)> spoil;
    } cases[] = {
        {"Count missing", [](auto& r) { r.DeleteValue(keys::Dirs, keys::Count); }},
        {"Count 0", [](auto& r) { r.SetDword(keys::Dirs, keys::Count, 0); }},
        {"Loading missing", [](auto& r) { r.DeleteValue(keys::Settings, keys::Loading); }},
        {"SubDir not a number", [](auto& r) { r.SetString(keys::Settings, keys::SubDir, u"1"); }},
    };
    // Each case spoils one stored value, and the job must refuse before scanning. Start returns
    // false, one error box is raised, and one abort is requested, which the fixture answers by
    // destroying the job.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Rewrites every value fresh and clears the previous case's records, so the cases do not
        // depend on one another.
        Store({}, 1);
        c.spoil(registry_);
        rig_.ui.ClearRecords();
        rig_.views.stateTexts.clear();
        rig_.views.serviceAborts = 0;

        EXPECT_FALSE(StartJob());
        EXPECT_FALSE(job_->IsScanning());
        rig_.dispatcher.RunPending();
        ASSERT_EQ(Boxes(), std::vector<WString>{WString(kSettingsMissing)});
        EXPECT_EQ(rig_.ui.Boxes()[0].owner, &loadingWindow_);
        EXPECT_EQ(rig_.ui.Boxes()[0].caption, u"Zarvo Desktop");
        EXPECT_EQ(rig_.ui.Boxes()[0].flags, mb::IconError);
        EXPECT_EQ(rig_.views.serviceAborts, 1);
        EXPECT_EQ(job_, nullptr);
        EXPECT_TRUE(rig_.views.stateTexts.empty()) << "no Please Wait";
        EXPECT_EQ(rig_.desktop.ChangeCount(), 0u);
    }
}

TEST_F(ScanJobTest, NoImageEndsTheJobWithoutChangingTheWallpaper) {
    // A text file and a .gif count as no image, and a folder that does not exist adds nothing.
    // Start still succeeds; the failure comes after the scan.
    rig_.MakeImages("empty", {"readme.txt", "photo.gif"});
    rig_.views.directories = {rig_.Folder("empty"), rig_.Folder("gone")};
    Store({}, 2);

    ASSERT_TRUE(StartJob());
    Finish();
    EXPECT_EQ(Boxes(), std::vector<WString>{WString(kNoImage)});
    EXPECT_EQ(rig_.ui.Boxes().at(0).owner, &loadingWindow_);
    EXPECT_EQ(rig_.views.serviceAborts, 1);
    EXPECT_EQ(job_, nullptr);
    EXPECT_EQ(rig_.desktop.ChangeCount(), 0u);
    EXPECT_FALSE(rig_.views.loadingVisible);
}

TEST_F(ScanJobTest, MissingSettingsKeyScansNothingAndEndsWithNoImage) {
    rig_.MakeImages("one", {"a.jpg"});
    rig_.views.directories = {rig_.Folder("one")};
    // The fixture's values made the key; an empty registry has none.
    test::TestRegistry empty;
    job_ = std::make_unique<ScanJob>(
        ScanJob::Services{empty.registry(), *reader_, rig_.applier, rig_.ui, rig_.dispatcher, rig_.clock, rig_.resume},
        settings_, rig_.views.Views());
    // Start succeeds even without the settings key. The job scans nothing and ends as it does for
    // an empty folder.
    ASSERT_TRUE(job_->Start());
    Finish();
    EXPECT_EQ(Boxes(), std::vector<WString>{WString(kNoImage)});
    EXPECT_EQ(rig_.desktop.ChangeCount(), 0u);
}

TEST_F(ScanJobTest, HiddenLoadingIsNeverShownAndGetsNoProgress) {
    rig_.MakeImages("one", {"a.jpg", "b.jpg"});
    rig_.views.directories = {rig_.Folder("one")};
    // Loading 1 hides the loading dialog: it is never shown and gets no progress text, but the
    // state line still reads Please Wait before the first tick.
    Store({.loading = 1, .sort = 1}, 1);

    ASSERT_TRUE(StartJob());
    Finish();
    EXPECT_EQ(rig_.views.loadingShown, 0);
    EXPECT_TRUE(rig_.views.progressTexts.empty());
    EXPECT_EQ(rig_.views.stateTexts.front(), u"Please Wait");
    EXPECT_EQ(rig_.views.stateTexts.size(), 2u) << "Please Wait, then the first tick";
}

// A start with the main dialog hidden (at login, from the tray): the
// countdown shows nothing until the dialog is seen, then the time left at once.
TEST_F(ScanJobTest, CountdownUnseenFromTheStartShowsTheTimeOnlyOnceSeen) {
    rig_.MakeImages("one", {"a.jpg"});
    rig_.views.directories = {rig_.Folder("one")};
    Store({}, 1);

    MakeJob();
    // Marked unseen before Start, so the countdown runs without writing its time.
    job_->SetCountdownSeen(false);
    ASSERT_TRUE(job_->Start());
    Finish();
    EXPECT_TRUE(job_->IsCounting());
    EXPECT_EQ(rig_.views.stateTexts, std::vector<WString>{u"Please Wait"});

    // Marking the countdown seen makes it write the time at once. Waiting for one sleep beyond
    // those already begun gives it the chance to do so.
    const std::size_t sleeps = rig_.clock.SleepsBegun();
    job_->SetCountdownSeen(true);
    ASSERT_TRUE(rig_.clock.AwaitSleeps(sleeps + 1));
    rig_.dispatcher.RunPending();
    EXPECT_EQ(Ascii(rig_.views.stateTexts.back()), "00 : 02 : 59");
}

TEST_F(ScanJobTest, CountDecidesHowManyListedDirectoriesAreScanned) {
    const auto one = rig_.MakeImages("one", {"a.jpg"});
    const auto two = rig_.MakeImages("two", {"b.jpg"});
    rig_.views.directories = {rig_.Folder("one"), rig_.Folder("two")};
    const struct {
        std::uint32_t count;
        std::vector<WString> rows;
    } cases[] = {{1, {one[0]}}, {2, {one[0], two[0]}}, {5, {one[0], two[0]}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        Store({}, c.count);
        rig_.views.rows.clear();
        ASSERT_TRUE(StartJob());
        Finish();
        EXPECT_EQ(rig_.views.rows, c.rows);
        job_.reset();
    }
}

TEST_F(ScanJobTest, SubDirectoriesAreScannedOnlyWhenAsked) {
    const auto top = rig_.MakeImages("top", {"a.jpg"});
    const auto below = rig_.MakeImages("top/below", {"b.jpg"});
    rig_.views.directories = {rig_.Folder("top")};
    for (std::uint32_t subDir : {0u, 1u}) {
        SCOPED_TRACE(subDir);
        Store({.subDir = subDir}, 1);
        rig_.views.rows.clear();
        ASSERT_TRUE(StartJob());
        Finish();
        // With subDir on, the image in top/below joins the one in top.
        EXPECT_EQ(rig_.views.rows.size(), subDir ? 2u : 1u);
        job_.reset();
    }
}

TEST_F(ScanJobTest, EscapeBeforeTheHandOverStartsNoCountdownAndTellsNoOne) {
    rig_.MakeImages("one", {"a.jpg", "b.jpg"});
    rig_.views.directories = {rig_.Folder("one")};
    Store({}, 1);
    // The closed door holds the scan's first apply, so escape arrives while the handover is still
    // pending.
    rig_.desktop.CloseDoor();
    ASSERT_TRUE(StartJob());
    AwaitFirstApply();
    job_->OnEscape();
    rig_.desktop.OpenDoor();
    Finish();
    // The job has no countdown and has not ended, the backgrounds have cancel requested, nothing
    // is selected, and the main dialog was asked for nothing.
    EXPECT_FALSE(job_->IsCounting());
    EXPECT_FALSE(job_->HasEnded());
    EXPECT_TRUE(job_->Backgrounds().IsCancelRequested());
    EXPECT_EQ(rig_.views.serviceAborts, 0);
    EXPECT_TRUE(rig_.views.selectedRows.empty());
    EXPECT_EQ(rig_.views.stateTexts, std::vector<WString>{u"Please Wait"});
}

TEST_F(ScanJobTest, EscapeWhileCountingStopsTheCountdownOnly) {
    rig_.MakeImages("one", {"a.jpg"});
    rig_.views.directories = {rig_.Folder("one")};
    Store({}, 1);
    ASSERT_TRUE(StartJob());
    Finish();
    ASSERT_TRUE(job_->IsCounting());
    // Escape during the countdown stops only the countdown. The job keeps running, and Resume
    // counts again.
    job_->OnEscape();
    EXPECT_FALSE(job_->IsCounting());
    EXPECT_EQ(rig_.views.serviceAborts, 0);
    // Still running for the main dialog: a resume counts on.
    job_->Resume();
    EXPECT_TRUE(job_->IsCounting());
}

TEST_F(ScanJobTest, CancelButtonCancelsAndAsksTheMainDialogToStop) {
    rig_.MakeImages("one", {"a.jpg"});
    rig_.views.directories = {rig_.Folder("one")};
    Store({}, 1);
    ASSERT_TRUE(StartJob());
    Finish();
    // The cancel button reaches onServiceAbort, which the fixture answers by destroying the job.
    job_->OnCancelButton();
    EXPECT_EQ(rig_.views.serviceAborts, 1);
    EXPECT_EQ(job_, nullptr);
}

TEST_F(ScanJobTest, JobEndedDuringTheScanOfADeepTreeLeavesNothingBehind) {
    // Six folders one inside the other; the scan is held as it reaches the
    // fourth, and the job ends there.
    std::string folder = "deep";
    std::vector<std::filesystem::path> levels;
    for (int level = 0; level < 6; ++level) {
        rig_.MakeImages(folder, {"a.jpg", "b.jpg", "c.jpg"});
        levels.push_back(rig_.dir / folder);
        // Each level is the previous one plus /x, so levels[3] is the fourth folder down.
        folder += "/x";
    }
    // The gated reader holds the scan when it opens levels[3], until Release is called.
    auto gated = std::make_unique<test::GatedDirectoryReader>(levels[3]);
    gate_ = gated.get();
    reader_ = std::move(gated);
    rig_.views.directories = {rig_.Folder("deep")};
    Store({.subDir = 1}, 1);
    ASSERT_TRUE(StartJob());
    ASSERT_TRUE(gate_->AwaitHeld()) << "the scan never reached the fourth folder";
    // The job ends while its scan is held. Once released, the scan must make no view call, raise
    // no box and change no wallpaper.
    job_.reset();
    const int callsAtEnd = rig_.views.Calls();
    gate_->Release();
    ScanJob::WaitForEndedJobs();
    rig_.dispatcher.RunPending();
    EXPECT_EQ(rig_.views.Calls(), callsAtEnd);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(rig_.desktop.ChangeCount(), 0u);
    // The scan stopped at the first entry after its end: nothing below was read.
    const auto opened = gate_->Opened();
    ASSERT_FALSE(opened.empty());
    // The last folder opened is the gated one, compared in normalized form with a trailing
    // separator.
    EXPECT_EQ(opened.back(), (levels[3] / "").lexically_normal());
}

TEST_F(ScanJobTest, EndLeavesAChangeStuckAtTheDesktopBehindAtItsDeadline) {
    // The scan's first change, then a change asked for, each held at the
    // desktop as by a file system that never answers: the end goes on at its
    // deadline, the job goes, and the thread let go later finds all it uses.
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "a change asked for" : "the scan's first change");
        rig_.MakeImages("one", {"a.jpg", "b.jpg"});
        rig_.views.directories = {rig_.Folder("one")};
        Store({}, 1);
        if (!asked) {
            rig_.desktop.CloseDoor();
        }
        ASSERT_TRUE(StartJob());
        if (asked) {
            Finish();
            rig_.desktop.CloseDoor();
            ASSERT_TRUE(job_->ShowNextBackground());
        }
        AwaitFirstApply();
        const std::size_t changesBefore = rig_.desktop.ChangeCount();

        // One deadline 100 ms ahead bounds both the applier and the job's end, so End returns
        // though the change is still stuck.
        const auto deadline = std::chrono::steady_clock::now() + 100ms;
        rig_.applier.EndBy(deadline);
        job_->End(deadline);
        EXPECT_TRUE(job_->HasEnded());
        // The end's own calls at the desktop do not wait for the stuck change.
        OldWallpaperRecord record;
        record.KeptByDesktop = true;
        rig_.applier.DeleteSavedCopy(record);
        // The thread holding the stuck change has not finished by the deadline, so the bounded
        // wait returns false.
        EXPECT_FALSE(ScanJob::WaitForEndedJobs(deadline));
        job_.reset();

        // Opening the door after the job is destroyed lets the held change complete. It lands as
        // exactly one more change and raises no box.
        rig_.desktop.OpenDoor();
        EXPECT_TRUE(ScanJob::WaitForEndedJobs());
        rig_.dispatcher.RunPending();
        EXPECT_EQ(rig_.desktop.ChangeCount(), changesBefore + 1);
        EXPECT_TRUE(Boxes().empty());
        // Restores an unbounded deadline for the next pass.
        rig_.applier.EndBy(std::chrono::steady_clock::time_point::max());
    }
}

TEST_F(ScanJobTest, CommandsServeTheRunningChange) {
    const auto paths = rig_.MakeImages("one", {"a.jpg", "b.jpg", "c.jpg"});
    rig_.views.directories = {rig_.Folder("one")};
    Store({}, 1);
    ASSERT_TRUE(StartJob());
    Finish();
    EXPECT_FALSE(job_->SetWallpaperFromRow(-1)) << "no row marked: nothing happens";
    EXPECT_EQ(rig_.desktop.ChangeCount(), 1u);
    // Row 2 is c.jpg, applied as a second change.
    EXPECT_TRUE(job_->SetWallpaperFromRow(2));
    AwaitChanges(2);
    EXPECT_EQ(PathToText(rig_.desktop.Changes().back().image), paths[2]);
    // Next from the last row wraps to the first, and Previous from the first wraps back to the
    // last.
    EXPECT_TRUE(job_->ShowNextBackground());
    AwaitChanges(3);
    EXPECT_EQ(PathToText(rig_.desktop.Changes().back().image), paths[0]);
    EXPECT_TRUE(job_->ShowPreviousBackground());
    AwaitChanges(4);
    EXPECT_EQ(PathToText(rig_.desktop.Changes().back().image), paths[2]);
    EXPECT_EQ(job_->Current()->Text(), paths[2]);
    // A position change reapplies the current picture with the new position, counting as a fifth
    // change.
    job_->SetPosition(position::Tile);
    AwaitChanges(5);
    EXPECT_EQ(rig_.desktop.Changes().back().position, position::Tile);

    job_->StopChanger();
    // Stopping freezes the countdown at 0, 2, 59 from the three-minute interval. Resume then shows
    // the next picture, wrapping from row 2 to row 0.
    EXPECT_EQ(job_->Countdown(), (ChangeCountdown{0, 2, 59}));
    job_->Resume();
    AwaitChanges(6);
    EXPECT_EQ(PathToText(rig_.desktop.Changes().back().image), paths[0]);
    EXPECT_TRUE(job_->IsCounting());
}

// Whole jobs started, commanded in random order and ended, while their clock
// runs freely on another thread and their scans may still be running. Run
// under the thread and address sanitizers.
TEST_F(ScanJobTest, RandomCommandsOnManyJobs) {
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        names.push_back("i" + std::to_string(i) + ".jpg");
    }
    rig_.MakeImages("one", names);
    rig_.views.directories = {rig_.Folder("one")};
    settings_.Minutes = 0;
    std::atomic<bool> done{false};
    // Advances the fake clock one second at a time on its own thread until done is set, so ticks
    // race the jobs' countdowns.
    std::thread ticker([&] {
        while (!done.load()) {
            rig_.clock.Advance(1s);
            std::this_thread::yield();
        }
    });
    // A fixed seed makes every run issue the same sequence of commands.
    std::mt19937 random(77);
    for (int iteration = 0; iteration < 300; ++iteration) {
        if (iteration % 30 == 0) {
            // Registry writes are made durable one by one; now and then is enough.
            Store(
                {.loading = static_cast<std::uint32_t>(random() % 2), .sort = static_cast<std::uint32_t>(random() % 2)},
                1);
        }
        // About one start in five meets a desktop that refuses changes.
        rig_.desktop.SetRefusing(random() % 5 == 0);
        ASSERT_TRUE(StartJob());
        const int commands = static_cast<int>(random() % 12);
        // The loop stops early if the job has been destroyed through onServiceAbort.
        for (int i = 0; i < commands && job_; ++i) {
            switch (random() % 8) {
            case 0:
                job_->ShowNextBackground();
                break;
            case 1:
                job_->ShowPreviousBackground();
                break;
            case 2:
                job_->StopChanger();
                break;
            case 3:
                job_->Resume();
                break;
            case 4:
                // Rows run from -1 to 43. -1 marks no row, and 40 to 43 lie past the forty images.
                job_->SetWallpaperFromRow(static_cast<int>(random() % 45) - 1);
                break;
            case 5:
                job_->OnEscape();
                break;
            case 6:
                std::this_thread::yield();
                break;
            default:
                // Values 0 to 4 are cast to WallpaperPosition.
                job_->SetPosition(static_cast<WallpaperPosition>(random() % 5));
                break;
            }
            rig_.dispatcher.RunPending();
        }
        if (job_ && random() % 3 == 0) {
            job_->OnCancelButton();
        }
        job_.reset();
        const int callsAtEnd = rig_.views.Calls();
        rig_.dispatcher.RunPending();
        ASSERT_EQ(rig_.views.Calls(), callsAtEnd) << "a window was touched after its job ended";
    }
    // Waits for every ended job's threads before stopping the ticker, so none of them sees the
    // clock stop.
    ScanJob::WaitForEndedJobs();
    done = true;
    ticker.join();
    rig_.dispatcher.RunPending();
    EXPECT_EQ(rig_.views.CallsFromOtherThreads(), 0);
}

// With Resume on, a Start goes on after the picture the last job showed; off,
// it starts at the first and keeps no record.
TEST_F(ScanJobTest, ResumeGoesOnAfterThePictureLastShown) {
    using Rows = std::vector<WString>;
    // This is the record file in the rig's state folder. Each case deletes it first, so the first
    // job starts without one.
    const auto recordFile = rig_.stateFolder / ResumeRecord::FileName;
    // Ask moves the first job off its first picture. Between changes the folder or the record.
    // First gives what the second job should show: with Resume on, the picture after the last one
    // shown, wrapping to the first after the last row.
    const struct {
        const char* what;
        std::uint32_t sort;
        std::uint32_t resume;
        // Asked of the first job once its first picture is shown.
        std::function<bool(ScanJob&)> ask;
        // Done to the folder or the record between the jobs.
        std::function<void(const std::string& folder, const Rows& before)> between;
        // What the second job shows first, from the rows of both.
        std::function<WString(const Rows& before, const Rows& after)> first;
    } cases[] = {
        {"by name: the next one",
         0,
         1,
         [](ScanJob& job) { return job.ShowNextBackground(); },
         {},
         [](const Rows& before, const Rows&) { return before[2]; }},
        {"by name: after the last one, the first",
         0,
         1,
         [](ScanJob& job) { return job.SetWallpaperFromRow(4); },
         {},
         [](const Rows& before, const Rows&) { return before[0]; }},
        {"by name: the one last shown was deleted, the one after it", 0, 1,
         [](ScanJob& job) { return job.ShowNextBackground(); },
         [](const std::string&, const Rows& before) { std::filesystem::remove(TextToPath(before[1])); },
         [](const Rows& before, const Rows&) { return before[2]; }},
        {"by name: the last one deleted, round to the first", 0, 1,
         [](ScanJob& job) { return job.SetWallpaperFromRow(4); },
         [](const std::string&, const Rows& before) { std::filesystem::remove(TextToPath(before[4])); },
         [](const Rows& before, const Rows&) { return before[0]; }},
        {"by name: a malformed record is none", 0, 1, [](ScanJob& job) { return job.ShowNextBackground(); },
         [&](const std::string&, const Rows&) {
             // A record cut off after its sort line is malformed and counts as none, so the second
             // job starts at the first row.
             std::ofstream(recordFile, std::ios::binary) << "zarvo-resume 1\nsort 0\n";
         },
         [](const Rows& before, const Rows&) { return before[0]; }},
        {"shuffled: the same order goes on",
         1,
         1,
         [](ScanJob& job) { return job.ShowNextBackground(); },
         {},
         [](const Rows& before, const Rows& after) {
             EXPECT_EQ(after, before);
             return before[2];
         }},
        {"shuffled: another set of files, a new order from its start", 1, 1,
         [](ScanJob& job) { return job.ShowNextBackground(); },
         [&](const std::string& folder, const Rows&) { rig_.MakeImages(folder, {"f.jpg"}); },
         [](const Rows&, const Rows& after) { return after[0]; }},
        {"off: from the first, by name",
         0,
         0,
         [](ScanJob& job) { return job.ShowNextBackground(); },
         {},
         [](const Rows& before, const Rows&) { return before[0]; }},
        {"off: a fresh order, shuffled",
         1,
         0,
         [](ScanJob& job) { return job.ShowNextBackground(); },
         {},
         [](const Rows&, const Rows& after) { return after[0]; }},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder per case keeps earlier cases' files out of the rows.
        const std::string folder = "pictures" + std::to_string(number++);
        rig_.MakeImages(folder, {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
        rig_.views.directories = {rig_.Folder(folder)};
        std::filesystem::remove(recordFile);
        Store({.sort = c.sort}, 1);
        registry_.SetDword(keys::Settings, keys::Resume, c.resume);

        rig_.views.rows.clear();
        ASSERT_TRUE(StartJob());
        Finish();
        const Rows before = rig_.views.rows;
        ASSERT_EQ(before.size(), 5u);
        const std::size_t changes = rig_.desktop.ChangeCount();
        // The first job shows a second picture before it ends. With Resume on, its record is then
        // on disk.
        ASSERT_TRUE(c.ask(*job_));
        AwaitChanges(changes + 1);
        job_.reset();
        EXPECT_EQ(std::filesystem::exists(recordFile), c.resume == 1) << "written only with Resume on";

        if (c.between) {
            c.between(folder, before);
        }
        rig_.views.rows.clear();
        ASSERT_TRUE(StartJob());
        Finish();
        const Rows after = rig_.views.rows;
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(PathToText(rig_.desktop.Changes().back().image), c.first(before, after));
        job_.reset();
    }
}

TEST_F(ScanJobTest, AMissingResumeIsOffAndNoError) {
    rig_.MakeImages("one", {"a.jpg", "b.jpg"});
    rig_.views.directories = {rig_.Folder("one")};
    Store({}, 1);
    // Without the Resume value, the job runs normally, raises no box and writes nothing into the
    // state folder.
    registry_.DeleteValue(keys::Settings, keys::Resume);
    ASSERT_TRUE(StartJob());
    Finish();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(rig_.desktop.ChangeCount(), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(rig_.stateFolder));
}

// With Watch on, the running change takes what arrives in and leaves its
// folders: the backgrounds list follows, the next change comes from the list as
// it is, a listed folder that goes is told once, and the watch ends with the job.
TEST_F(ScanJobTest, WatchedFoldersFeedTheRunningChange) {
    const auto images = rig_.MakeImages("one", {"a.jpg"});
    rig_.views.directories = {rig_.Folder("one")};
    Store({}, 1);
    // Watch 1 turns folder watching on for this job.
    registry_.SetDword(keys::Settings, keys::Watch, 1);
    ASSERT_TRUE(StartJob());
    Finish();
    ASSERT_TRUE(job_->WatchCounts());
    // Waits for the watcher to report one watched folder before adding a file, so the new file
    // arrives while the folder is watched.
    ASSERT_TRUE(rig_.dispatcher.RunUntil([this] { return job_->WatchCounts()->watched == 1; }));

    const auto added = rig_.MakeImages("one", {"b.jpg"});
    // The added file is appended to the rows, and Next then shows it.
    ASSERT_TRUE(rig_.dispatcher.RunUntil([&] { return rig_.views.rows == std::vector<WString>{images[0], added[0]}; }));
    ASSERT_TRUE(job_->ShowNextBackground());
    AwaitChanges(2);
    EXPECT_EQ(PathToText(rig_.desktop.Changes().back().image), added[0]);

    // Moving the folder away makes it gone. The rows empty, one box names the folder, the list
    // count drops to 0, and Next has nothing to show.
    std::filesystem::rename(rig_.dir / "one", rig_.dir / "elsewhere");
    ASSERT_TRUE(rig_.dispatcher.RunUntil([&] { return rig_.views.rows.empty() && !Boxes().empty(); }));
    EXPECT_EQ(Boxes(), std::vector<WString>{u"The folder \"" + rig_.Folder("one") +
                                            u"\" is gone or can no longer be read: its pictures are left out "
                                            u"until it is back."});
    EXPECT_EQ(job_->Backgrounds().Count(), 0);
    EXPECT_FALSE(job_->ShowNextBackground());
    EXPECT_EQ(rig_.views.CallsFromOtherThreads(), 0);
}

TEST_F(ScanJobTest, WithoutWatchNothingIsWatched) {
    rig_.MakeImages("one", {"a.jpg"});
    rig_.views.directories = {rig_.Folder("one")};
    Store({}, 1);
    ASSERT_TRUE(StartJob());
    Finish();
    // Without the Watch value, WatchCounts gives nothing.
    EXPECT_FALSE(job_->WatchCounts());
}

} // namespace
} // namespace zarvo

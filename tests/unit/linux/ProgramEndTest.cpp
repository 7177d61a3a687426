// The end of a change while a worker is inside the desktop's wallpaper call:
// the end waits for it, so nothing the worker does lands after the end, and
// nothing it uses is gone before it has finished.
#include "app/RunProgram.h"
#include "common/PathText.h"
#include "host/ProgramRig.h"
#include "host/linux/ThreadWatch.h"
#include "ui/CMainDlg.h"
#include "ui/ControlIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace zarvo::test {
namespace {

struct EndCase {
    const char* name;
    // The worker held: the scan applying the first image, or the countdown the next.
    bool countdown;
    // Stop (idc::StartButton) or the close box (IDCANCEL); either asks the restore question.
    int command;
    int restoreAnswer;
};

class HeldWorkerTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(HeldWorkerTest, TheEndWaitsForTheWorkersApplyAndNothingLandsAfterIt) {
    ProgramRig program;
    JobRig& rig = program.rig;
    RecordDialogHost& host = program.host;
    const WString old = rig.MakeImages("old", {"old.bmp"})[0];
    rig.desktop.SetWallpaper(TextToPath(old), 2);
    const auto images = rig.MakeImages("pictures", {"a.bmp", "b.jpg"});

    const pid_t userInterface = CurrentThreadId();
    std::atomic<bool> ending{false};
    std::thread opener;
    host.WhileLooping([&] {
        RecordDialogWindow* main = host.LastWindowOf(idd::Main);
        rig.ui.QueueAnswer(answer::Yes);
        host.Click(*main, idc::ClearListButton);
        rig.ui.QueueFolder(rig.Folder("pictures"));
        host.Click(*main, idc::AddButton);

        if (GetParam().countdown) {
            // Minutes 0: the shortest interval, 30 seconds.
            main->UpDownSetPos(idc::MinutesUpDown, 0);
            host.Click(*main, idc::MinutesEdit, notify::EditChange);
            host.Click(*main, idc::StartButton);
            EXPECT_TRUE(rig.clock.AwaitSleeps(1));
            rig.desktop.CloseDoor();
            // Its first second comes at once: the change is due 29 seconds and one tick later.
            rig.clock.Advance(std::chrono::seconds(30));
            host.manualDispatcher().RunUntil([&] { return rig.desktop.Waiting() == 1; });
        } else {
            rig.desktop.CloseDoor();
            host.Click(*main, idc::StartButton);
            host.manualDispatcher().RunUntil([&] { return rig.desktop.Waiting() == 1; });
        }
        if (rig.desktop.Waiting() != 1) {
            ADD_FAILURE() << "no worker reached the desktop";
            rig.desktop.OpenDoor();
        }
        // The door opens once the user-interface thread waits inside the end
        // of the change (or, were the end not to wait, once it has gone past).
        opener = std::thread([&] {
            while (!ending.load()) {
                std::this_thread::yield();
            }
            EXPECT_TRUE(AwaitAsleep(userInterface));
            rig.desktop.OpenDoor();
        });
        rig.ui.SetUnscriptedAnswer(GetParam().restoreAnswer);
        ending.store(true);
        host.Click(*main, GetParam().command);
        EXPECT_EQ(rig.desktop.Waiting(), 0u) << "the change ended with a worker still inside the desktop";
        if (host.IsAlive(main)) {
            host.Click(*main, cmd::Cancel);
        }
    });
    EXPECT_EQ(RunProgram(program.services, u""), cmd::Cancel);
    opener.join();

    // The images applied, then the old one when the answer was Yes, and nothing after.
    std::vector<WString> expected{old, images[0]};
    if (GetParam().countdown) {
        expected.push_back(images[1]);
    }
    if (GetParam().restoreAnswer == answer::Yes) {
        expected.push_back(old);
    }
    std::vector<WString> applied;
    for (const auto& change : rig.desktop.Changes()) {
        applied.push_back(PathToText(change.image));
    }
    EXPECT_EQ(applied, expected);
    if (!GetParam().countdown) {
        // The hand-over came after the end: no countdown ever started.
        EXPECT_EQ(rig.clock.SleepsBegun(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, HeldWorkerTest,
                         ::testing::Values(EndCase{"ScanStopRestore", false, idc::StartButton, answer::Yes},
                                           EndCase{"ScanStopKeep", false, idc::StartButton, answer::No},
                                           EndCase{"ScanCloseRestore", false, cmd::Cancel, answer::Yes},
                                           EndCase{"ScanCloseKeep", false, cmd::Cancel, answer::No},
                                           EndCase{"CountdownStopRestore", true, idc::StartButton, answer::Yes},
                                           EndCase{"CountdownStopKeep", true, idc::StartButton, answer::No},
                                           EndCase{"CountdownCloseRestore", true, cmd::Cancel, answer::Yes},
                                           EndCase{"CountdownCloseKeep", true, cmd::Cancel, answer::No}),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace zarvo::test

// The end of a change while a worker is inside the desktop's wallpaper call:
// the end waits for it, so nothing the worker does lands after the end, and
// nothing it uses is gone before it has finished.
#include "app/RunProgram.h"
#include "common/PathText.h"
#include "host/ProgramRig.h"
#include "host/posix/ThreadWatch.h"
#include "ui/CMainDlg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zarvo::test {
namespace {

struct EndCase {
    const char* name;
    // Stop (1109) or the close box (IDCANCEL); either asks the restore question.
    int command;
    int restoreAnswer;
};

class HeldWorkerTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(HeldWorkerTest, TheEndWaitsForTheFirstApplyAndNothingLandsAfterIt) {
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
        RecordDialogWindow* main = host.LastWindowOf(CMainDlg::TemplateId);
        rig.ui.QueueAnswer(answer::Yes);
        host.Click(*main, 1003);
        rig.ui.QueueFolder(rig.Folder("pictures"));
        host.Click(*main, 1000);

        rig.desktop.CloseDoor();
        host.Click(*main, 1109);
        if (!host.manualDispatcher().RunUntil([&] { return rig.desktop.Waiting() == 1; })) {
            ADD_FAILURE() << "the scan never reached the desktop";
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

    // The scan's image, then the old one when the answer was Yes, and nothing after.
    const auto changes = rig.desktop.Changes();
    const bool restored = GetParam().restoreAnswer == answer::Yes;
    ASSERT_EQ(changes.size(), restored ? 3u : 2u);
    EXPECT_EQ(PathToText(changes[1].image), images[0]);
    if (restored) {
        EXPECT_EQ(PathToText(changes[2].image), old);
        EXPECT_EQ(changes[2].position, 2);
    }
    // The hand-over came after the end: no countdown ever started.
    EXPECT_EQ(rig.clock.SleepsBegun(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ends, HeldWorkerTest,
                         ::testing::Values(EndCase{"StopAndRestore", 1109, answer::Yes},
                                           EndCase{"StopAndKeep", 1109, answer::No},
                                           EndCase{"CloseAndRestore", cmd::Cancel, answer::Yes},
                                           EndCase{"CloseAndKeep", cmd::Cancel, answer::No}),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace zarvo::test

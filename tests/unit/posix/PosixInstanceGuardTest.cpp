/*
 * Tests the socket-based single-instance guard. The first guard to Acquire a path holds it. A
 * later EnsureSingleInstance on that path either asks the holder to come forward or, while the
 * holder has no activation handler, shows a warning box. The tests also check that a stale file at
 * the path is taken over and that guards on different paths never meet.
 */
#include "platform/posix/PosixInstanceGuard.h"
#include "app/SingleInstance.h"
#include "host/ScriptedUserInterface.h"
#include "host/TempDir.h"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>

namespace zarvo::test {
namespace {

TEST(PosixInstanceGuard, SecondStartAsksTheFirstToComeForward) {
    TempDir dir;
    const auto socket = dir / "guard.sock";
    PosixInstanceGuard first(socket);
    ASSERT_TRUE(first.Acquire());

    ScriptedUserInterface ui;
    PosixInstanceGuard second(socket);
    // The first instance is still starting: no window to show yet, so the user is told.
    EXPECT_FALSE(EnsureSingleInstance(second, ui));
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, u"Only one instance of this application can be run!");
    EXPECT_EQ(ui.Boxes()[0].caption, u"Zarvo Desktop");
    EXPECT_EQ(ui.Boxes()[0].flags, mb::IconWarning);
    EXPECT_EQ(ui.Boxes()[0].owner, nullptr);

    std::atomic<int> requests{0};
    first.OnActivationRequest([&] {
        ++requests;
        return true;
    });
    // Clearing the records means the empty check below sees only what the third start did.
    ui.ClearRecords();
    PosixInstanceGuard third(socket);
    EXPECT_FALSE(EnsureSingleInstance(third, ui));
    EXPECT_TRUE(ui.Boxes().empty());
    // Exactly one request reached the handler, and because it returned true, no box was shown.
    EXPECT_EQ(requests.load(), 1);
}

TEST(PosixInstanceGuard, SocketLeftByACrashedInstanceIsTakenOver) {
    TempDir dir;
    const auto socket = dir / "guard.sock";
    {
        PosixInstanceGuard crashed(socket);
        ASSERT_TRUE(crashed.Acquire());
    }
    // A crash leaves the file without a listener behind.
    std::ofstream(socket).put('x');
    // The takeover leaves a working holder: once next holds the path, another guard on it fails.
    PosixInstanceGuard next(socket);
    EXPECT_TRUE(next.Acquire());
    PosixInstanceGuard another(socket);
    EXPECT_FALSE(another.Acquire());
}

TEST(PosixInstanceGuard, GuardsOfOtherSessionsDoNotMeet) {
    TempDir dir;
    PosixInstanceGuard one(dir / "session-1.sock");
    PosixInstanceGuard two(dir / "session-2.sock");
    EXPECT_TRUE(one.Acquire());
    EXPECT_TRUE(two.Acquire());
}

} // namespace
} // namespace zarvo::test

/*
 * Tests SignalPipe. The signals it is given are caught on any thread and queued on a pipe whose
 * descriptor becomes readable, and Take drains them in arrival order. Destroying the pipe returns
 * those signals to their default handling. A signal that is already ignored before construction
 * stays ignored and is never queued.
 */
#include "platform/linux/session/SignalPipe.h"

#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zarvo::test {
namespace {

// Waits up to ten seconds for data and returns false on a timeout, so a lost signal ends the
// collecting loop instead of hanging it.
bool Readable(int fd) {
    pollfd waiting{fd, POLLIN, 0};
    return ::poll(&waiting, 1, 10000) == 1;
}

// Passing null as the new action reads the current handler without changing it.
void (*HandlerOf(int signal))(int) {
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

TEST(SignalPipe, SignalsLandingOnAnyThreadWaitOnThePipeInOrder) {
    {
        SignalPipe pipe({SIGTERM, SIGHUP});
        ASSERT_GE(pipe.fd(), 0);
        EXPECT_TRUE(pipe.Take().empty());
        // Unhandled, either would end this test's process.
        ASSERT_EQ(std::raise(SIGTERM), 0);
        // The signal is sent to the whole process from another thread, so the test shows that a
        // signal landing off the main thread still reaches the pipe.
        std::thread([] { ::kill(::getpid(), SIGHUP); }).join();
        std::vector<int> taken;
        // One Take may return one or both signals, so the loop gathers until it has two or the
        // pipe stays quiet.
        while (taken.size() < 2 && Readable(pipe.fd())) {
            const std::vector<int> more = pipe.Take();
            taken.insert(taken.end(), more.begin(), more.end());
        }
        EXPECT_EQ(taken, (std::vector<int>{SIGTERM, SIGHUP}));
        EXPECT_TRUE(pipe.Take().empty());
    }
    EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL);
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_DFL);
}

TEST(SignalPipe, ASignalIgnoredAtTheStartStaysIgnored) {
    // As nohup and a shell's background jobs start a program.
    std::signal(SIGINT, SIG_IGN);
    {
        SignalPipe pipe({SIGINT, SIGTERM});
        EXPECT_EQ(HandlerOf(SIGINT), SIG_IGN);
        EXPECT_NE(HandlerOf(SIGTERM), SIG_DFL);
        ASSERT_EQ(std::raise(SIGINT), 0);
        EXPECT_TRUE(pipe.Take().empty());
    }
    EXPECT_EQ(HandlerOf(SIGINT), SIG_IGN);
    std::signal(SIGINT, SIG_DFL);
}

} // namespace
} // namespace zarvo::test

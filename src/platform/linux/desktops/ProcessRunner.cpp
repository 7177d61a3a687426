#include "platform/linux/desktops/ProcessRunner.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zarvo {

namespace {

using Steady = std::chrono::steady_clock;

int MillisecondsUntil(Steady::time_point end) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Steady::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// The child's status once it has ended, killed at the deadline if it has not.
int Reap(pid_t child, Steady::time_point end) {
    int status = 0;
    for (;;) {
        const pid_t reaped = ::waitpid(child, &status, WNOHANG);
        if (reaped == child) {
            return status;
        }
        if (reaped < 0 && errno != EINTR) {
            return -1;
        }
        if (Steady::now() >= end) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return status;
        }
        // Rare (a program that closed its output and goes on): looked at
        // now and then until the deadline.
        ::usleep(5000);
    }
}

} // namespace

ProcessRunner::Result ProcessRunner::Run(const std::vector<std::string>& argv, std::chrono::milliseconds deadline) {
    const Steady::time_point end = Steady::now() + deadline;
    Result result;
    if (argv.empty()) {
        return result;
    }
    // Close-on-exec, so that a program started by another thread at the same
    // time does not inherit our pipe and keep it open.
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char*> args;
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    pid_t child = -1;
    const int spawned = ::posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        return result;
    }
    char buffer[4096];
    for (;;) {
        pollfd output{pipeEnds[0], POLLIN, 0};
        const int ready = ::poll(&output, 1, MillisecondsUntil(end));
        if (ready == 0) {
            // A wait may end a little early.
            if (Steady::now() >= end) {
                break;
            }
            continue;
        }
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (got > 0) {
            result.output.append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipeEnds[0]);
    const int status = Reap(child, end);
    if (status < 0) {
        return result;
    }
    // glibc reports a program that is not there as exit code 127 of the child.
    result.started = !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace zarvo

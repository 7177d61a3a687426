/*
 * Starts a forked session dbus-daemon, takes its address and pid from its output and exports the
 * address to this whole process; the destructor sends SIGTERM only when a pid was read.
 */
#include "unit/linux/PrivateSessionBus.h"

#include "platform/linux/desktops/ProcessRunner.h"

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace zarvo::desktoptest {

bool PrivateSessionBus::Available() {
    return std::system("command -v dbus-daemon >/dev/null 2>&1") == 0;
}

PrivateSessionBus::PrivateSessionBus() {
    const auto result =
        ProcessRunner::Run({"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"});
    // Both print flags write to fd 1: the first line is taken as the address and what follows as
    // the pid.
    const auto newline = result.output.find('\n');
    if (!result.Succeeded() || newline == std::string::npos) {
        return;
    }
    address_ = result.output.substr(0, newline);
    pid_ = static_cast<pid_t>(std::atoi(result.output.c_str() + newline + 1));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateSessionBus::~PrivateSessionBus() {
    if (pid_ > 0) {
        // The services it started leave with it.
        ::kill(pid_, SIGTERM);
    }
}

} // namespace zarvo::desktoptest

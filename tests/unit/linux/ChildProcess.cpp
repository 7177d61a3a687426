#include "unit/linux/ChildProcess.h"

#include "platform/linux/ProcessRunner.h"

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace zarvo::desktoptest {

// On an empty argv or a failed pipe, pid_ and output_ both stay -1, so Started() is false and End
// does nothing.
ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    int ends[2];
    if (argv.empty() || ::pipe(ends) != 0) {
        return;
    }
    std::vector<char*> args;
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ends[0]);
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[1]);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(ends[1]);
    // The write end was closed first, so ReadLine sees end of file once the child and anything
    // holding its output have closed it.
    output_ = ends[0];
}

ChildProcess::~ChildProcess() {
    End(SIGTERM);
}

// Reads one byte at a time so that nothing past the newline is taken from the pipe.
std::string ChildProcess::ReadLine() {
    std::string line;
    char c;
    while (output_ >= 0 && ::read(output_, &c, 1) == 1 && c != '\n') {
        line += c;
    }
    return line;
}

// Resetting both fields lets the destructor call End again after a test has, with no second kill
// or close.
void ChildProcess::End(int signal) {
    if (pid_ > 0) {
        ::kill(pid_, signal);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    if (output_ >= 0) {
        ::close(output_);
        output_ = -1;
    }
}

bool PrivateSessionBus::Available() {
    return std::system("command -v dbus-daemon >/dev/null 2>&1") == 0;
}

PrivateSessionBus::PrivateSessionBus() {
    const auto result =
        ProcessRunner::Run({"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"});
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

std::string PlasmaShellStandIn::Missing() {
    if (!PrivateSessionBus::Available()) {
        return "dbus-daemon is not installed";
    }
    return ProcessRunner::Run({"node", "--version"}).Succeeded() ? "" : "node (nodejs) is not installed";
}

PlasmaShellStandIn::PlasmaShellStandIn(const std::filesystem::path& desktopsFile) {
    if (bus_.address().empty()) {
        return;
    }
    shell_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"env", "ZARVO_PLASMA_DESKTOPS=" + desktopsFile.native(),
                                 std::string(ZARVO_TOOLS_DIR) + "/plasma_shell_stand_in",
                                 std::string(ZARVO_SOURCE_DIR) + "/tests/tools/plasma-shell-stand-in.js"});
    started_ = shell_->ReadLine() == "ready";
}

} // namespace zarvo::desktoptest

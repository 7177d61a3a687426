/*
 * Runs a helper program as a child process whose standard output goes to a pipe, which the test
 * reads line by line or to the end, and tracks whether that child still needs reaping. Start
 * builds the arguments and the environment before forking, with the given variables overriding
 * inherited ones of the same name; the child then only redirects its output and execs. Wait, Kill
 * and HasEnded clear running_ once they reap the child, so later calls treat it as gone. End, used
 * by Start and the destructor, sends a signal, waits up to 20 seconds, then kills the child
 * outright and closes the pipe.
 */
#include "host/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zarvo::test {
namespace {

// The name part of a "NAME=value" entry; an entry without '=' is all name.
std::string NameOf(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

// execvpe needs a null-terminated array. These pointers stay valid only while the strings vector
// is neither resized nor destroyed.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ChildProcess::~ChildProcess() {
    End(SIGTERM);
}

std::filesystem::path ChildProcess::Tool(const std::string& name) {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    End(SIGTERM);
    // Everything the child needs is made before the fork: the test process
    // has threads, and the child may only exec.
    std::vector<std::string> arguments = argv;
    std::vector<std::string> variables = environment;
    // Given variables come first, and an inherited one is added only when none of them has its
    // name, e.g. given "HOME=/tmp" and inherited "HOME=/root" leave only "HOME=/tmp".
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string name = NameOf(*entry);
        bool replaced = false;
        for (const std::string& given : environment) {
            replaced = replaced || NameOf(given) == name;
        }
        if (!replaced) {
            variables.emplace_back(*entry);
        }
    }
    std::vector<char*> args = Pointers(arguments);
    std::vector<char*> envp = Pointers(variables);
    int ends[2];
    // O_CLOEXEC keeps both pipe ends out of the exec'd program, except the copy that dup2 puts on
    // stdout, which does not carry the flag. So the child does not hold the read end, and the test
    // sees end of file when the child's output closes.
    if (arguments.empty() || ::pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t child = ::fork();
    // Exit status 127 tells the test that exec failed.
    if (child == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        ::execvpe(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::close(ends[1]);
    // The parent's write end was closed just above in either case, so that reads end once the
    // child's copy closes; on a failed fork the read end goes too.
    if (child < 0) {
        ::close(ends[0]);
        return false;
    }
    output_ = ends[0];
    process_ = child;
    running_ = true;
    return true;
}

std::string ChildProcess::ReadLine() {
    std::string line;
    char c = 0;
    // Reads one byte at a time so nothing past the newline is taken from the pipe. The newline is
    // dropped, and at end of file the text read so far is returned, possibly empty.
    while (output_ >= 0 && ::read(output_, &c, 1) == 1 && c != '\n') {
        line += c;
    }
    return line;
}

std::string ChildProcess::ReadRest() {
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    // Blocks until every holder of the write end has closed it.
    while (output_ >= 0 && (got = ::read(output_, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

int ChildProcess::Wait() {
    if (!running_) {
        return -1;
    }
    running_ = false;
    int status = 0;
    // Retries only when a signal interrupted waitpid. A child ended by a signal gives -1, the same
    // as when nothing was running.
    while (::waitpid(static_cast<pid_t>(process_), &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ChildProcess::Kill() {
    if (!running_) {
        return false;
    }
    running_ = false;
    const auto pid = static_cast<pid_t>(process_);
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // True only when SIGKILL itself ended the child, and false when the child had exited before
    // the signal reached it.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

bool ChildProcess::HasEnded() {
    if (!running_) {
        return true;
    }
    int status = 0;
    pid_t reaped = 0;
    while ((reaped = ::waitpid(static_cast<pid_t>(process_), &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    // WNOHANG returns 0 while the child still runs; an error other than EINTR counts as ended and
    // clears running_ too.
    if (reaped == 0) {
        return false;
    }
    running_ = false;
    return true;
}

void ChildProcess::End(int signal) {
    if (running_) {
        running_ = false;
        const auto pid = static_cast<pid_t>(process_);
        ::kill(pid, signal);
        // A child may not take the signal at all: sway holds SIGTERM blocked
        // until its event loop runs, so one still starting on a loaded
        // machine would keep the test waiting for ever. After a while it is
        // killed outright.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            const pid_t ended = ::waitpid(pid, nullptr, WNOHANG);
            // Any waitpid error other than EINTR also ends the wait, since retrying could not
            // succeed.
            if (ended == pid || (ended < 0 && errno != EINTR)) {
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
                }
                break;
            }
            // Polls every 20 ms until the child is reaped or the deadline passes.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // The pipe is closed even when no child was running, which releases a read end left open after
    // Wait.
    CloseOutput();
}

void ChildProcess::CloseOutput() {
    if (output_ >= 0) {
        ::close(output_);
        output_ = -1;
    }
}

} // namespace zarvo::test

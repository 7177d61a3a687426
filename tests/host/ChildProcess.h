#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zarvo::test {

// A program run as a process of its own for one test: a helper of the tests
// (tests/tools) that can be killed at any moment, or a desktop's own component
// that runs beside the test. It is ended and reaped when the object goes.
class ChildProcess {
public:
    ChildProcess() = default;
    // Starts at once; Started() tells whether it did.
    explicit ChildProcess(const std::vector<std::string>& argv) { Start(argv); }
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The tool built beside the running test program.
    static std::filesystem::path Tool(const std::string& name);

    // argv[0] is looked up on the PATH when it names no folder. The child has
    // the test's environment with each "NAME=value" of `environment` over it.
    // On Linux its standard output is a pipe that ReadLine reads.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});
    bool Started() const { return running_; }
    // Kills the child at once (SIGKILL, TerminateProcess) and reaps it; false
    // when it had already ended by itself. What it wrote can still be read.
    bool Kill();

#ifndef _WIN32
    // One line of its output, without the newline; empty at its end.
    std::string ReadLine();
    // Its output up to its end.
    std::string ReadRest();
    // Waits for the child to end by itself: its exit code, or -1 when it did
    // not exit (a signal) or was not running.
    int Wait();
    // Sends the signal and waits for the child to end.
    void End(int signal);
    // Whether the child has ended by itself (it is reaped then); never waits.
    bool HasEnded();
#endif

private:
    std::intptr_t process_ = 0; // a pid or a process handle
    bool running_ = false;
#ifndef _WIN32
    void CloseOutput();
    int output_ = -1;
#endif
};

} // namespace zarvo::test

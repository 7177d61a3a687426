#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zarvo::test {

// A helper program of the tests (tests/tools), run as a process of its own
// so that it can be killed at any moment.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The tool built beside the running test program.
    static std::filesystem::path Tool(const std::string& name);

    // On Linux `configHome` becomes the child's XDG_CONFIG_HOME, where its
    // user registry lives; Windows has one registry for both.
    bool Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& configHome);
    // Kills the child at once (SIGKILL, TerminateProcess) and reaps it; false
    // when it had already ended by itself.
    bool Kill();

private:
    std::intptr_t process_ = 0; // a pid or a process handle
    bool running_ = false;
};

} // namespace zarvo::test

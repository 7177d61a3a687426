#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace zarvo {

// Runs an external program with an argument vector (never through a shell),
// searching PATH for argv[0], and collects what it writes to its standard
// output. Its standard input is empty and its error output is dropped. A
// program that has not ended by the deadline is killed and counts as failed:
// a desktop's tool that hangs (pcmanfm's command line turns into a desktop of
// its own when the one it talks to has just gone) never holds a change, or
// the end of the program waiting for it, for good.
class ProcessRunner {
public:
    // Far beyond what a desktop's tool takes on a busy machine.
    static constexpr std::chrono::milliseconds kDeadline{15000};

    struct Result {
        bool started = false; // false when the program could not be run at all
        int exitCode = -1;    // -1 when it did not exit normally
        std::string output;

        bool Succeeded() const { return started && exitCode == 0; }
    };

    static Result Run(const std::vector<std::string>& argv, std::chrono::milliseconds deadline = kDeadline);
};

} // namespace zarvo

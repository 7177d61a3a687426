#pragma once

#include <string>
#include <vector>

namespace zarvo {

// Runs an external program with an argument vector (never through a shell),
// searching PATH for argv[0], and collects what it writes to its standard
// output. Its standard input is empty and its error output is dropped.
class ProcessRunner {
public:
    struct Result {
        bool started = false; // false when the program could not be run at all
        int exitCode = -1;    // -1 when it did not exit normally
        std::string output;

        bool Succeeded() const { return started && exitCode == 0; }
    };

    static Result Run(const std::vector<std::string>& argv);
};

} // namespace zarvo

#pragma once

#include <csignal>
#include <initializer_list>
#include <vector>

namespace zarvo {

// Turns signals into bytes on a pipe, so that they are handled in the
// program's own time on the thread that watches fd() rather than inside a
// handler, where almost nothing may be done. Whichever thread a signal
// lands on, the handler only writes its number. A signal that was ignored
// when the program started (nohup, a shell's background job) stays
// ignored. One at a time per process; the previous handlers come back when
// it goes.
class SignalPipe {
public:
    explicit SignalPipe(std::initializer_list<int> signals);
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    // Readable while signals wait to be taken; -1 when the pipe could not be made.
    int fd() const { return readEnd_; }
    // The signals that came since the last call, in order; never blocks.
    std::vector<int> Take();

private:
    struct Caught {
        int signal;
        struct sigaction previous;
    };
    int readEnd_ = -1;
    std::vector<Caught> caught_;
};

} // namespace zarvo

#include "platform/linux/session/SignalPipe.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zarvo {

namespace {

// Written from the handler, which may run on any thread at any moment.
volatile std::sig_atomic_t gWriteEnd = -1;

void OnSignal(int signal) {
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds enough to wake the reader; the byte can go.
    [[maybe_unused]] const ssize_t written = ::write(gWriteEnd, &number, 1);
    errno = savedErrno;
}

} // namespace

SignalPipe::SignalPipe(std::initializer_list<int> signals) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    readEnd_ = ends[0];
    gWriteEnd = ends[1];
    for (int signal : signals) {
        Caught caught{signal, {}};
        if (::sigaction(signal, nullptr, &caught.previous) != 0 || caught.previous.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        // Calls the handler interrupts go on by themselves where the system can restart them.
        action.sa_flags = SA_RESTART;
        if (::sigaction(signal, &action, nullptr) == 0) {
            caught_.push_back(caught);
        }
    }
}

SignalPipe::~SignalPipe() {
    for (const Caught& caught : caught_) {
        ::sigaction(caught.signal, &caught.previous, nullptr);
    }
    if (readEnd_ >= 0) {
        const int writeEnd = gWriteEnd;
        gWriteEnd = -1;
        ::close(writeEnd);
        ::close(readEnd_);
    }
}

std::vector<int> SignalPipe::Take() {
    std::vector<int> taken;
    unsigned char buffer[64];
    for (;;) {
        const ssize_t got = ::read(readEnd_, buffer, sizeof buffer);
        if (got > 0) {
            taken.insert(taken.end(), buffer, buffer + got);
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    return taken;
}

} // namespace zarvo

/*
 * Starts a private Xvfb with -displayfd, so the server picks a free display number and writes it
 * to a pipe. The constructor reads that number into name_, and the destructor stops the server.
 */
#include "unit/posix/PrivateXvfb.h"

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace zarvo::desktoptest {

bool PrivateXvfb::Available() {
    return std::system("command -v Xvfb >/dev/null 2>&1") == 0;
}

PrivateXvfb::PrivateXvfb(const std::string& screen) {
    int ends[2];
    if (!Available() || ::pipe(ends) != 0) {
        return;
    }
    const std::string fd = std::to_string(ends[1]);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ends[0]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ends[1]);
    std::string number;
    char c;
    // The parent closed its write end first, so if Xvfb fails to start the read sees end of file
    // and name_ stays empty.
    while (::read(ends[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    ::close(ends[0]);
    if (!number.empty()) {
        name_ = ":" + number;
    }
}

PrivateXvfb::~PrivateXvfb() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

} // namespace zarvo::desktoptest

#include "unit/linux/PrivateXvfb.h"

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace zarvo::desktoptest {

bool PrivateXvfb::Available() {
    return std::system("command -v Xvfb >/dev/null 2>&1") == 0;
}

PrivateXvfb::PrivateXvfb(const std::string& screen, const std::vector<std::string>& extra) {
    int ends[2];
    if (!Available() || ::pipe(ends) != 0) {
        return;
    }
    const std::string fd = std::to_string(ends[1]);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ends[0]);
        std::vector<std::string> argv = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        std::vector<char*> args;
        for (auto& arg : argv) {
            args.push_back(arg.data());
        }
        args.push_back(nullptr);
        ::execvp("Xvfb", args.data());
        ::_exit(127);
    }
    ::close(ends[1]);
    std::string number;
    char c;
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

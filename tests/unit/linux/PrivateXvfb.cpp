#include "unit/linux/PrivateXvfb.h"

#include <cstdlib>

namespace zarvo::desktoptest {

bool PrivateXvfb::Available() {
    return std::system("command -v Xvfb >/dev/null 2>&1") == 0;
}

PrivateXvfb::PrivateXvfb(const std::string& screen, const std::vector<std::string>& extra) {
    if (!Available()) {
        return;
    }
    // Xvfb writes the number it picked on its standard output. Without -noreset
    // it starts afresh whenever its last client leaves, taking with it a root
    // picture that a program which has since exited (feh) put up.
    std::vector<std::string> argv = {"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    if (!xvfb_.Start(argv)) {
        return;
    }
    if (const std::string number = xvfb_.ReadLine(); !number.empty()) {
        name_ = ":" + number;
    }
}

} // namespace zarvo::desktoptest

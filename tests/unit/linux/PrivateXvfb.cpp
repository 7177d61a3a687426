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
    // Xvfb writes the number it picked on its standard output.
    std::vector<std::string> argv = {"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    if (!xvfb_.Start(argv)) {
        return;
    }
    if (const std::string number = xvfb_.ReadLine(); !number.empty()) {
        name_ = ":" + number;
    }
}

} // namespace zarvo::desktoptest

#include "unit/linux/PlasmaShellStandIn.h"

#include "platform/linux/desktops/ProcessRunner.h"

namespace zarvo::desktoptest {

std::string PlasmaShellStandIn::Missing() {
    if (!PrivateSessionBus::Available()) {
        return "dbus-daemon is not installed";
    }
    return ProcessRunner::Run({"node", "--version"}).Succeeded() ? "" : "node (nodejs) is not installed";
}

PlasmaShellStandIn::PlasmaShellStandIn(const std::filesystem::path& desktopsFile,
                                       const std::filesystem::path& screensFile) {
    if (bus_.address().empty()) {
        return;
    }
    shell_ = std::make_unique<test::ChildProcess>();
    started_ = shell_->Start({test::ChildProcess::Tool("plasma_shell_stand_in").native(),
                              std::string(ZARVO_SOURCE_DIR) + "/tests/tools/plasma-shell-stand-in.js"},
                             {"ZARVO_PLASMA_DESKTOPS=" + desktopsFile.native(),
                              "ZARVO_PLASMA_SCREENS=" + screensFile.native()}) &&
               shell_->ReadLine() == "ready";
}

} // namespace zarvo::desktoptest

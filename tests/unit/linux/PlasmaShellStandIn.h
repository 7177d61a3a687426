#pragma once

#include "host/ChildProcess.h"
#include "unit/linux/PrivateSessionBus.h"

#include <filesystem>
#include <memory>
#include <string>

namespace zarvo::desktoptest {

// plasmashell as the Plasma back end meets it: the stand-in service on a bus
// of the test's own, running each script against the desktops kept as JSON
// in desktopsFile, and the screens kept in screensFile (none without it).
class PlasmaShellStandIn {
public:
    explicit PlasmaShellStandIn(const std::filesystem::path& desktopsFile,
                                const std::filesystem::path& screensFile = {});

    // Why it cannot run here; empty when it can.
    static std::string Missing();
    bool Started() const { return started_; }
    // Ends the shell; the bus stays.
    void StopShell() { shell_.reset(); }

private:
    PrivateSessionBus bus_;
    std::unique_ptr<test::ChildProcess> shell_;
    bool started_ = false;
};

} // namespace zarvo::desktoptest

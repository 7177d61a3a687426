#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zarvo::desktoptest {

// A program started for one test, its standard output on a pipe, ended with
// SIGTERM (or the signal the test chooses) and reaped.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    // One line of its output, without the newline; empty at its end.
    std::string ReadLine();
    // Sends the signal and waits for the program to end.
    void End(int signal);

private:
    pid_t pid_ = -1;
    int output_ = -1;
};

// A D-Bus session bus of the test's own: dconf and xfconfd are started on it
// on demand, in the environment the test had when it made the bus.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    static bool Available();
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

// plasmashell as the Plasma back end meets it: the stand-in service on a bus
// of the test's own, running each script against the desktops kept as JSON
// in desktopsFile.
class PlasmaShellStandIn {
public:
    explicit PlasmaShellStandIn(const std::filesystem::path& desktopsFile);

    // Why it cannot run here; empty when it can.
    static std::string Missing();
    bool Started() const { return started_; }
    // Ends the shell; the bus stays.
    void StopShell() { shell_.reset(); }

private:
    PrivateSessionBus bus_;
    std::unique_ptr<ChildProcess> shell_;
    bool started_ = false;
};

} // namespace zarvo::desktoptest

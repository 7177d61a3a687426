#pragma once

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

} // namespace zarvo::desktoptest

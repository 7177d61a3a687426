#pragma once

#include <string>
#include <sys/types.h>

namespace zarvo::desktoptest {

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

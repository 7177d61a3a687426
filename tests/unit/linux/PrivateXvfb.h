#pragma once

#include "host/ChildProcess.h"

#include <string>
#include <vector>

namespace zarvo::desktoptest {

// A private Xvfb for one test. It picks a free display number itself and tells
// it once it accepts connections; name() is empty when it could not start.
class PrivateXvfb {
public:
    // extra: more arguments for Xvfb.
    explicit PrivateXvfb(const std::string& screen, const std::vector<std::string>& extra = {});
    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;

    static bool Available();
    const std::string& name() const { return name_; }

private:
    test::ChildProcess xvfb_;
    std::string name_;
};

} // namespace zarvo::desktoptest

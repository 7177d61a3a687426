#pragma once

#include <cstdint>
#include <vector>

namespace zarvo {

// Tells the kernel's own file systems (/proc, /sys, /dev and what is mounted
// under them) from those that hold the user's files: nothing there is a
// picture, and some of it never ends or blocks its reader.
class KernelFileSystems {
public:
    KernelFileSystems();

    // fd is open on something of that device.
    bool Holds(int fd, std::uint64_t device) const;

private:
    // The devices of /dev, /proc and /sys where each is a mount of its own.
    std::vector<std::uint64_t> devices_;
};

} // namespace zarvo

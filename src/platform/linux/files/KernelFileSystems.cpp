#include "platform/linux/files/KernelFileSystems.h"

#include <algorithm>
#include <iterator>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace zarvo {

KernelFileSystems::KernelFileSystems() {
    // Where /dev, /proc or /sys is a mount of its own, everything on that
    // device is the kernel's, whatever its file system is called (/dev is a
    // devtmpfs, which statfs cannot tell from an ordinary tmpfs).
    struct stat root;
    if (::stat("/", &root) != 0) {
        return;
    }
    for (const char* mount : {"/dev", "/proc", "/sys"}) {
        struct stat info;
        if (::stat(mount, &info) == 0 && info.st_dev != root.st_dev) {
            devices_.push_back(static_cast<std::uint64_t>(info.st_dev));
        }
    }
}

bool KernelFileSystems::Holds(int fd, std::uint64_t device) const {
    if (std::find(devices_.begin(), devices_.end(), device) != devices_.end()) {
        return true;
    }
    struct statfs info;
    if (::fstatfs(fd, &info) != 0) {
        return false;
    }
    // The ones mounted under /dev, /proc and /sys on their own devices.
    static constexpr std::uint32_t kKernelTypes[] = {
        0x9fa0,     // proc
        0x62656572, // sysfs
        0x1cd1,     // devpts
        0x27e0eb,   // cgroup
        0x63677270, // cgroup2
        0x64626720, // debugfs
        0x74726163, // tracefs
        0x73636673, // securityfs
        0x6165676c, // pstore
        0xcafe4a11, // bpf
        0x62656570, // configfs
        0xde5e81e4, // efivarfs
        0x19800202, // mqueue
        0x42494e4d, // binfmt_misc
        0x65735543, // fusectl
    };
    const auto type = static_cast<std::uint32_t>(info.f_type);
    return std::find(std::begin(kKernelTypes), std::end(kKernelTypes), type) != std::end(kKernelTypes);
}

} // namespace zarvo

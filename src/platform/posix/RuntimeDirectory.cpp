#include "platform/posix/RuntimeDirectory.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo {
namespace {

const char* SessionRuntimeDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime != nullptr && *runtime != '\0' ? runtime : nullptr;
}

} // namespace

std::filesystem::path RuntimeDirectory() {
    if (const char* runtime = SessionRuntimeDirectory()) {
        return runtime;
    }
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("zarvo-desktop-" + std::to_string(geteuid()));
    mkdir(directory.c_str(), 0700);
    return directory;
}

void ProvideRuntimeDirectory() {
    if (SessionRuntimeDirectory() != nullptr) {
        return;
    }
    const std::filesystem::path directory = RuntimeDirectory();
    // A folder someone else made (or left open to others) in a shared temporary
    // folder must not hold this user's sockets.
    struct stat status {};
    if (lstat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid() ||
        (status.st_mode & 0077) != 0) {
        return;
    }
    setenv("XDG_RUNTIME_DIR", directory.c_str(), 1);
}

} // namespace zarvo

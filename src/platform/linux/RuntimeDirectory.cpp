#include "platform/linux/RuntimeDirectory.h"

#include "platform/linux/PrivateFolder.h"

#include <cstdlib>
#include <string>
#include <system_error>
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
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path() : temporary / ("zarvo-desktop-" + std::to_string(geteuid()));
}

void ProvideRuntimeDirectory() {
    if (SessionRuntimeDirectory() != nullptr) {
        return;
    }
    // A folder someone else made (or left open to others) in a shared temporary
    // folder must not hold this user's sockets.
    const std::filesystem::path directory = RuntimeDirectory();
    if (MakePrivateFolder(directory)) {
        setenv("XDG_RUNTIME_DIR", directory.c_str(), 1);
    }
}

} // namespace zarvo

#include "platform/linux/session/RuntimeDirectory.h"

#include "common/Product.h"
#include "platform/linux/files/PrivateFolder.h"
#include "platform/linux/session/XdgFolders.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <unistd.h>

namespace zarvo {
std::filesystem::path RuntimeDirectory() {
    if (auto runtime = XdgRuntimeDir(); !runtime.empty()) {
        return runtime;
    }
    return OwnRuntimeDirectory();
}

std::filesystem::path OwnRuntimeDirectory() {
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path()
                 : temporary / (std::string(FileSystemName) + "-" + std::to_string(geteuid()));
}

void ProvideRuntimeDirectory() {
    if (!XdgRuntimeDir().empty()) {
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

#include "common/KeptFileName.h"

#include <ctime>
#include <system_error>

namespace zarvo {

namespace {

std::string LocalTimeForFileName() {
    const std::time_t now = std::time(nullptr);
    // Asked from one thread at a time: the user-interface thread names these files.
    const std::tm* parts = std::localtime(&now);
    char text[32] = "00000000-000000";
    if (parts != nullptr) {
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", parts);
    }
    return text;
}

// A name that cannot even be looked at (a folder that cannot be searched, a
// name too long) is left to the creation to refuse, not tried without end.
bool Taken(const std::filesystem::path& path) {
    std::error_code error;
    const auto type = std::filesystem::symlink_status(path, error).type();
    return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none;
}

} // namespace

std::filesystem::path UnusedKeptFileName(const std::filesystem::path& folder, const std::string& stem,
                                         const std::string& extension) {
    const std::string base = stem + "-" + LocalTimeForFileName();
    std::filesystem::path name = folder / (base + extension);
    for (int n = 1; Taken(name); ++n) {
        name = folder / (base + "-" + std::to_string(n) + extension);
    }
    return name;
}

} // namespace zarvo

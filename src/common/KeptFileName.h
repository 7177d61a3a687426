#pragma once

#include <filesystem>
#include <string>

namespace zarvo {

// A name for a file kept for the user (settings put aside or copied before they
// are cleared) that nothing in folder has yet: "<stem>-<local time as
// YYYYmmdd-HHMMSS><extension>", then with "-1", "-2"... after the time. A
// dangling link counts as taken. Only a name: the caller creates the file so
// that one made there meanwhile makes the creation fail rather than be overwritten.
std::filesystem::path UnusedKeptFileName(const std::filesystem::path& folder, const std::string& stem,
                                         const std::string& extension);

} // namespace zarvo

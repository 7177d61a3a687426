#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

namespace zarvo {

// File facilities the standard library does not offer portably.
class FileOps {
public:
    virtual ~FileOps() = default;

    // Marks a file hidden and system, or clears both (Windows attributes; Linux
    // has none and succeeds without doing anything).
    virtual bool SetHiddenSystem(const std::filesystem::path& file, bool hidden) = 0;
    // Copies source into a file that must not exist yet: an existing file or a
    // link at target makes it fail, so the copy never writes through a link.
    // The new file gets the source's permissions; a failed copy leaves no file.
    virtual bool CopyToNewFile(const std::filesystem::path& source, const std::filesystem::path& target) = 0;
    // Replaces a file of the program's own state (in SystemInfo's
    // ProgramStateFolder) with content in one step, through a temporary file
    // beside it: a reader finds the old content or the new in full, and a
    // link at target is replaced, never written through.
    virtual bool ReplaceStateFile(const std::filesystem::path& target, std::string_view content) = 0;
};

std::unique_ptr<FileOps> CreateFileOps();

} // namespace zarvo

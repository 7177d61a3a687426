#pragma once

#include "platform/FileOps.h"

#include <functional>
#include <string>

namespace zarvo {

class Win32FileOps : public FileOps {
public:
    bool SetHiddenSystem(const std::filesystem::path& file, bool hidden) override;
    bool CopyToNewFile(const std::filesystem::path& source, const std::filesystem::path& target) override;
    bool ReplaceStateFile(const std::filesystem::path& target, std::string_view content) override;

    // Makes target anew: write fills a temporary file beside it, which then
    // replaces target in one step, so a reader finds the old file or the new
    // one, never half of one. A failed write leaves target as it was and no
    // temporary behind. Threads never share a temporary.
    static bool ReplaceThroughTemporary(const std::wstring& target,
                                        const std::function<bool(const std::wstring& temporary)>& write);
};

} // namespace zarvo

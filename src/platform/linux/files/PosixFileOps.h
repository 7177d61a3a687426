/*
 * File operations for Linux, which has no hidden or system attribute, so SetHiddenSystem does
 * nothing and reports success.
 */
#pragma once

#include "platform/FileOps.h"

namespace zarvo {

class PosixFileOps : public FileOps {
public:
    bool SetHiddenSystem(const std::filesystem::path&, bool) override { return true; }
    bool CopyToNewFile(const std::filesystem::path& source, const std::filesystem::path& target) override;
    bool ReplaceStateFile(const std::filesystem::path& target, std::string_view content) override;
};

} // namespace zarvo

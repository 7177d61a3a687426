#pragma once

#include "platform/FileOps.h"

namespace zarvo {

class Win32FileOps : public FileOps {
public:
    bool SetHiddenSystem(const std::filesystem::path& file, bool hidden) override;
    bool CopyToNewFile(const std::filesystem::path& source, const std::filesystem::path& target) override;
};

} // namespace zarvo

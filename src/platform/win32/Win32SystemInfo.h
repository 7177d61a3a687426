#pragma once

#include "platform/SystemInfo.h"

namespace zarvo {

class Win32SystemInfo : public SystemInfo {
public:
    std::filesystem::path ModulePath() override;
    bool IsAdministrator() override;
    // The major version Windows reports; 0 when unknown.
    static int OsMajorVersion();
    WString DefaultBackgroundDirectory() override;
};

} // namespace zarvo

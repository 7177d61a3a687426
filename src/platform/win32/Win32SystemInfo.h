#pragma once

#include "platform/SystemInfo.h"

namespace zarvo {

class Win32SystemInfo : public SystemInfo {
public:
    std::filesystem::path ModulePath() override;
    bool IsAdministrator() override;
    int OsMajorVersion() override;
    WString DefaultBackgroundDirectory() override;
};

} // namespace zarvo

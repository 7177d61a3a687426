#pragma once

#include "platform/SystemInfo.h"

namespace zarvo {

class PosixSystemInfo : public SystemInfo {
public:
    std::filesystem::path ModulePath() override;
    bool IsAdministrator() override;
    WString DefaultBackgroundDirectory() override { return u"/usr/share/backgrounds"; }
    PictureFormats DecodableFormats() override;
    std::filesystem::path ProgramStateFolder() override;
    // The lowest processor priority and the idle disk class.
    void IdleThisThread() override;
    void GiveBackFreeMemory() override;
};

} // namespace zarvo

#pragma once

#include "platform/SystemInfo.h"

#include <string>

namespace zarvo {

class Win32SystemInfo : public SystemInfo {
public:
    std::filesystem::path ModulePath() override;
    bool IsAdministrator() override;
    // The major version Windows reports; 0 when unknown.
    static int OsMajorVersion();
    WString DefaultBackgroundDirectory() override;
    std::filesystem::path LocalDataFolder() override;
    PictureFormats DecodableFormats() override;
    std::filesystem::path ProgramStateFolder() override { return LocalDataFolder(); }
    // Background mode: idle processor, disk and memory priority.
    void IdleThisThread() override;
    void GiveBackFreeMemory() override;
    // %LOCALAPPDATA%\Zarvo Desktop with a trailing backslash, or empty when it
    // is not there and not to be created (or cannot be).
    static std::wstring DataFolder(bool create);
};

} // namespace zarvo

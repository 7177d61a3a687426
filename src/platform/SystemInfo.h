#pragma once

#include "common/Text.h"
#include "engine/PictureFormats.h"

#include <filesystem>

namespace zarvo {

// Facts about the machine and the running program.
class SystemInfo {
public:
    virtual ~SystemInfo() = default;

    // The program's own executable (GetModuleFileNameW on Windows).
    virtual std::filesystem::path ModulePath() = 0;
    // Member of the built-in Administrators group on Windows; root on Linux.
    virtual bool IsAdministrator() = 0;
    // Where wallpapers live when the user has chosen none yet.
    virtual WString DefaultBackgroundDirectory() = 0;
    // The program's own folder among the user's local application data
    // (%LOCALAPPDATA%\Zarvo Desktop on Windows), made when missing; empty when
    // it cannot be made, and on Linux, where the program's files live beside
    // its settings file.
    virtual std::filesystem::path LocalDataFolder() { return {}; }
    // The formats beyond BMP, JPEG and PNG that pictures can be read in here.
    virtual PictureFormats DecodableFormats() { return {}; }
    // Where the program keeps what it remembers between runs that is not a
    // setting (never exported, not in the registry), made when missing; empty
    // when it cannot be made or trusted.
    virtual std::filesystem::path ProgramStateFolder() { return {}; }
    // Lowers the calling thread to the machine's idle processor and disk
    // priority: its work is done only when nothing else wants the machine.
    virtual void IdleThisThread() {}
    // Hands the allocator's free pages back to the system: a change's
    // buffers are screens of pixels, which the program need not keep.
    virtual void GiveBackFreeMemory() {}
};

} // namespace zarvo

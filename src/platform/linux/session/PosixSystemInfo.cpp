#include "platform/linux/session/PosixSystemInfo.h"

#include "platform/PlatformFactory.h"
#include "platform/linux/session/StateFolder.h"

#include <system_error>
#include <unistd.h>

namespace zarvo {

std::filesystem::path PosixSystemInfo::ModulePath() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

bool PosixSystemInfo::IsAdministrator() {
    return geteuid() == 0;
}

std::filesystem::path PosixSystemInfo::ProgramStateFolder() {
    auto folder = StateFolder::Default();
    return StateFolder::Prepare(folder) ? folder : std::filesystem::path();
}

std::unique_ptr<SystemInfo> CreateSystemInfo() {
    return std::make_unique<PosixSystemInfo>();
}

PictureFormats PosixSystemInfo::DecodableFormats() {
    // The program's own decoders: libwebp is always linked, libavif where the
    // build found it.
#ifdef ZARVO_HAVE_AVIF
    return {true, true};
#else
    return {true, false};
#endif
}

} // namespace zarvo

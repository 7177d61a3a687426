#include "platform/linux/session/PosixSystemInfo.h"

#include "platform/PlatformFactory.h"
#include "platform/linux/session/StateFolder.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/syscall.h>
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

void PosixSystemInfo::IdleThisThread() {
    // On Linux both apply to the calling thread alone when given its id.
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, thread, 19);
    // The idle I/O class (3) of ioprio_set, which glibc does not wrap.
    constexpr int kWhoProcess = 1;
    constexpr int kClassIdle = 3;
    constexpr int kClassShift = 13;
    ::syscall(SYS_ioprio_set, kWhoProcess, static_cast<int>(thread), kClassIdle << kClassShift);
}

void PosixSystemInfo::GiveBackFreeMemory() {
    ::malloc_trim(0);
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

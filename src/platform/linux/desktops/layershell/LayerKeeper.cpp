#include "platform/linux/desktops/layershell/LayerKeeper.h"

#include "platform/linux/desktops/FieldList.h"
#include "platform/linux/desktops/layershell/LayerBackground.h"
#include "platform/linux/files/RegularFile.h"
#include "platform/linux/images/ScreenCanvas.h"
#include "platform/linux/session/StateFolder.h"
#include "platform/linux/settings/AtomicFile.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zarvo {

namespace {

constexpr char kVersion[] = "zarvo-layer-keeper 1";
// What a keeper that starts at all takes to show its picture, and to end.
constexpr int kReadyBoundMs = 10000;
constexpr int kEndBoundMs = 2000;

std::mutex gProgramMutex;
std::filesystem::path gProgram;

// When the process started, which tells it from a later one with its number.
std::optional<unsigned long long> StartedAt(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name in parentheses may hold anything; the fields follow the last ')'.
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    // at: the space before field number `field` (the state is the third).
    std::size_t field = 3;
    std::size_t at = close + 1;
    while (at < text.size() && field < 22) {
        at = text.find(' ', at + 1);
        if (at == std::string::npos) {
            return std::nullopt;
        }
        ++field;
    }
    char* end = nullptr;
    const unsigned long long started = std::strtoull(text.c_str() + at + 1, &end, 10);
    return end != text.c_str() + at + 1 ? std::optional(started) : std::nullopt;
}

std::filesystem::path RecordPath() {
    const auto folder = StateFolder::Default();
    return folder.empty() ? folder : folder / LayerKeeper::kRecordName;
}

std::optional<LayerKeeper::Record> ReadRecord(const std::filesystem::path& file) {
    // Ours, in our private folder: never read through a link, never waited on.
    const auto text = RegularFile::OpenAt(AT_FDCWD, file.c_str(), false).ReadToEnd();
    const auto fields = text ? FieldList::Split(*text) : std::nullopt;
    if (!fields || fields->size() != 5 || (*fields)[0] != kVersion) {
        return std::nullopt;
    }
    LayerKeeper::Record record;
    char* end = nullptr;
    record.pid = static_cast<pid_t>(std::strtol((*fields)[1].c_str(), &end, 10));
    record.started = std::strtoull((*fields)[2].c_str(), &end, 10);
    record.position = static_cast<int>(std::strtol((*fields)[3].c_str(), &end, 10));
    record.image = (*fields)[4];
    if (record.pid <= 1) {
        return std::nullopt;
    }
    return record;
}

// Starts the keeper apart from us (its parent ends at once, so it is nobody's
// child to wait for) with its standard output on the pipe's end.
bool Spawn(const std::vector<std::string>& arguments, int out) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        // Only calls that are safe after a fork of a threaded process.
        ::setsid();
        if (::fork() != 0) {
            ::_exit(0);
        }
        ::dup2(out, STDOUT_FILENO);
        // Nothing of ours stays open in it: not the instance's socket, not its lock.
        if (::syscall(SYS_close_range, 3u, ~0u, 0u) != 0) {
            for (int fd = 3; fd < 4096; ++fd) {
                ::close(fd);
            }
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

void LayerKeeper::ServedBy(std::filesystem::path program) {
    const std::lock_guard lock(gProgramMutex);
    gProgram = std::move(program);
}

std::filesystem::path LayerKeeper::Program() {
    const std::lock_guard lock(gProgramMutex);
    return gProgram;
}

bool LayerKeeper::Start(const std::filesystem::path& program, const std::filesystem::path& image, int position) {
    int ends[2];
    if (program.empty() || ::pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    const bool started = Spawn(
        {program.native(), kSwitch, std::to_string(position), std::filesystem::absolute(image).native()}, ends[1]);
    ::close(ends[1]);
    char ready = 0;
    pollfd wait{ends[0], POLLIN, 0};
    const bool shown = started && ::poll(&wait, 1, kReadyBoundMs) == 1 && ::read(ends[0], &ready, 1) == 1;
    ::close(ends[0]);
    return shown;
}

std::optional<LayerKeeper::Record> LayerKeeper::Running(const std::filesystem::path& stateFolder) {
    if (stateFolder.empty()) {
        return std::nullopt;
    }
    const auto record = ReadRecord(stateFolder / kRecordName);
    if (!record || StartedAt(record->pid) != record->started) {
        return std::nullopt;
    }
    return record;
}

void LayerKeeper::End(const Record& record) {
    // Held before the check, so that the number cannot go to another process
    // between the check and the signal.
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, record.pid, 0));
    if (handle < 0 || StartedAt(record.pid) != record.started) {
        if (handle >= 0) {
            ::close(handle);
        }
        return;
    }
    ::syscall(SYS_pidfd_send_signal, handle, SIGTERM, nullptr, 0u);
    pollfd gone{handle, POLLIN, 0};
    ::poll(&gone, 1, kEndBoundMs);
    ::close(handle);
}

int LayerKeeper::Main(int argc, char** argv) {
    if (argc != 2) {
        return 64;
    }
    char* end = nullptr;
    const int position = static_cast<int>(std::strtol(argv[0], &end, 10));
    const std::filesystem::path image = argv[1];
    const auto record = RecordPath();
    if (record.empty() || !StateFolder::Prepare(record.parent_path())) {
        return 1;
    }

    sigset_t ends;
    sigemptyset(&ends);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) {
        sigaddset(&ends, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &ends, nullptr);

    LayerBackground background{std::string()};
    const auto shown =
        background.Show([&](int width, int height) { return ScreenCanvas::Make(image, position, width, height); });
    if (shown != LayerBackground::Result::Shown) {
        return 1;
    }
    const pid_t self = ::getpid();
    const auto started = StartedAt(self);
    if (!started || AtomicFile::Replace(record,
                                        FieldList::Join({kVersion, std::to_string(self), std::to_string(*started),
                                                         std::to_string(position), image.native()}),
                                        0600, FolderRule::Private) != 0) {
        return 1;
    }
    const char ready = '\n';
    [[maybe_unused]] const auto told = ::write(STDOUT_FILENO, &ready, 1);
    ::close(STDOUT_FILENO);

    // The end of the session ends the compositor's connection.
    std::thread([&background, self] {
        background.WaitUntilLost();
        ::kill(self, SIGUSR1);
    }).detach();
    int signal = 0;
    ::sigwait(&ends, &signal);

    const auto still = ReadRecord(record);
    if (still && still->pid == self) {
        AtomicFile::Remove(record);
    }
    // The surfaces go with the connection; nothing else is left to tidy.
    std::_Exit(0);
}

} // namespace zarvo

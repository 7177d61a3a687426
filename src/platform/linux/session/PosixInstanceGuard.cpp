#include "platform/linux/session/PosixInstanceGuard.h"

#include "common/Product.h"
#include "platform/PlatformFactory.h"
#include "platform/linux/files/PrivateFolder.h"
#include "platform/linux/session/RuntimeDirectory.h"
#include "platform/linux/session/XdgFolders.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace zarvo {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr char ShowVerb[] = "show";
// A second start's look at the guard: no answer wanted.
constexpr char PingVerb[] = "ping";
constexpr char Shown[] = "ok";
constexpr char NotShown[] = "no";
constexpr char Unknown[] = "unknown";
// "cmd next" and the like: the rest of the line goes to the command handler.
constexpr char CommandPrefix[] = "cmd ";

// How long a connection may take to send its request. Every connection is
// read side by side, so a slow or silent one delays only itself.
constexpr auto RequestDeadline = std::chrono::seconds(2);
constexpr std::size_t MaxLine = 256;
// How long a second start waits for the running instance to answer.
constexpr int AnswerWaitMs = 5000;
// A command may apply a picture before it is answered.
constexpr int CommandAnswerWaitMs = 20000;
// An answer carries at most a status with a file name in it.
constexpr std::size_t MaxAnswer = 64 * 1024;
// How long a second start waits to be let in when the listener's queue is full.
constexpr int ConnectWaitMs = 2000;

std::string SessionName() {
    for (const char* variable : {"XDG_SESSION_ID", "WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            std::string name;
            for (const char* c = value; *c != '\0'; ++c) {
                name.push_back((std::isalnum(static_cast<unsigned char>(*c)) != 0) ? *c : '_');
            }
            return name;
        }
    }
    return "default";
}

bool FillAddress(const std::filesystem::path& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string& native = path.native();
    if (native.empty() || native.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, native.c_str(), native.size() + 1);
    return true;
}

int Connect(const std::filesystem::path& path) {
    sockaddr_un address{};
    if (!FillAddress(path, address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    // A local connect waits while the listener's queue is full; not forever.
    const timeval wait{ConnectWaitMs / 1000, (ConnectWaitMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// The process at the other end of a local connection runs as this user.
// Both sides ask: the listener before it answers, a second start before it
// trusts the listener.
bool PeerIsSameUser(int connection) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           length == sizeof credentials && credentials.uid == geteuid();
}

bool SendLine(int fd, const std::string& text) {
    const std::string line = text + "\n";
    return send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(line.size());
}

// One request to the listener at path and its answer line, without the line
// end: empty when none came in time, nullopt when no listener of this user
// could be reached, InstanceBusyAnswer when the listener had no room for it.
std::optional<std::string> Ask(const std::filesystem::path& path, const std::string& request, int waitMs) {
    const int fd = Connect(path);
    if (fd < 0) {
        // EAGAIN: the listener's queue stayed full for the whole wait.
        return errno == EAGAIN ? std::optional<std::string>(InstanceBusyAnswer) : std::nullopt;
    }
    if (!PeerIsSameUser(fd)) {
        close(fd);
        return std::nullopt;
    }
    // A listener of ours that closes before the request is in has made room
    // for others; what it said first, if anything, is still there to read.
    const bool sent = SendLine(fd, request);
    std::string reply;
    char buffer[4096];
    pollfd waiting{fd, POLLIN, 0};
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(waitMs);
    while (reply.find('\n') == std::string::npos && reply.size() < MaxAnswer) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        if (left <= 0 || poll(&waiting, 1, static_cast<int>(left)) != 1) {
            break;
        }
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        reply.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    const auto end = reply.find('\n');
    if (end == std::string::npos) {
        return sent ? std::string() : std::string(InstanceBusyAnswer);
    }
    return reply.substr(0, end);
}

// Reading a request: still coming, whole, or over without one.
enum class Reading { Open, Whole, Over };

} // namespace

struct PosixInstanceGuard::Connection {
    int fd;
    SteadyClock::time_point deadline;
    std::string received;

    // Takes in what has arrived.
    Reading Read() {
        char buffer[256];
        for (;;) {
            const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0) {
                received.append(buffer, static_cast<std::size_t>(got));
                if (received.find('\n') != std::string::npos) {
                    return Reading::Whole;
                }
                if (received.size() > MaxLine) {
                    return Reading::Over;
                }
                continue;
            }
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Reading::Open : Reading::Over;
        }
    }
    std::string Request() const { return received.substr(0, received.find('\n')); }
};

PosixInstanceGuard::PosixInstanceGuard() : PosixInstanceGuard(DefaultSocketPath()) {}

PosixInstanceGuard::PosixInstanceGuard(std::filesystem::path socketPath, InstanceGuardCapacity capacity)
    : socketPath_(std::move(socketPath)), capacity_(capacity) {}

PosixInstanceGuard::~PosixInstanceGuard() {
    Release();
}

void PosixInstanceGuard::Release() {
    if (listener_ < 0) {
        return;
    }
    const char stop = 'x';
    while (write(stopPipe_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    if (server_.joinable()) {
        server_.join();
    }
    {
        std::lock_guard lock(commandsMutex_);
        ending_ = true;
    }
    commandsChanged_.notify_all();
    for (std::thread& answerer : answerers_) {
        answerer.join();
    }
    // Commands that no answerer took: the asking side may try again and then
    // find whatever runs after this.
    for (const Command& command : commands_) {
        SendLine(command.fd, InstanceBusyAnswer);
        close(command.fd);
    }
    close(stopPipe_[0]);
    close(stopPipe_[1]);
    if (spareFd_ >= 0) {
        close(spareFd_);
    }
    close(listener_);
    listener_ = -1;
    std::error_code ignored;
    std::filesystem::remove(socketPath_, ignored);
}

std::filesystem::path PosixInstanceGuard::DefaultSocketPath() {
    const std::string name = std::string(FileSystemName) + "-" + SessionName() + ".sock";
    // The session's runtime folder is the session's own: it is used, never made.
    if (const std::filesystem::path runtime = XdgRuntimeDir(); !runtime.empty() && IsPrivateFolder(runtime)) {
        return runtime / name;
    }
    // Anyone may have made the folder in the temporary directory first, and
    // it is only ours when it passes the check after creation.
    for (const std::filesystem::path& folder : {OwnRuntimeDirectory(), XdgCacheHome() / FileSystemName}) {
        if (folder.empty() || !folder.is_absolute()) {
            continue;
        }
        if (MakePrivateFolder(folder)) {
            return folder / name;
        }
    }
    return {};
}

bool PosixInstanceGuard::Bind() {
    sockaddr_un address{};
    if (!FillAddress(socketPath_, address)) {
        return false;
    }
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0) {
        return false;
    }
    if (bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        chmod(socketPath_.c_str(), 0600);
        if (Listen()) {
            return true;
        }
        unlink(socketPath_.c_str());
    }
    close(listener_);
    listener_ = -1;
    return false;
}

bool PosixInstanceGuard::Listen() {
    // The kernel's own limit: a burst of clients waits in the queue, not at
    // a refused connect.
    if (listen(listener_, SOMAXCONN) != 0 || pipe2(stopPipe_, O_CLOEXEC) != 0) {
        return false;
    }
    spareFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
    server_ = std::thread([this] { Serve(); });
    for (std::size_t i = 0; i < std::max<std::size_t>(capacity_.answerers, 1); ++i) {
        answerers_.emplace_back([this] { AnswerCommands(); });
    }
    return true;
}

bool PosixInstanceGuard::Acquire() {
    if (socketPath_.empty()) {
        // No folder of ours to hold a guard: better a second window than none.
        return true;
    }
    if (Bind()) {
        return true;
    }
    const int running = Connect(socketPath_);
    if (running >= 0) {
        const bool ours = PeerIsSameUser(running);
        if (ours) {
            // Tells the listener at once that this was only a look.
            SendLine(running, PingVerb);
        }
        close(running);
        if (ours) {
            return false;
        }
        // Another user's listener in our place: never trusted, replaced.
    } else if (errno == EAGAIN) {
        // A listener whose queue stayed full: one is running, too busy to
        // let this start in. In a folder only this user can enter, it is ours.
        return false;
    } else if (errno != ECONNREFUSED && errno != ENOENT) {
        // A guard that cannot be made counts as a first instance.
        return true;
    }
    // Nobody of ours listens: a socket left behind by a program that crashed,
    // or one that is not ours to keep.
    unlink(socketPath_.c_str());
    Bind();
    return true;
}

bool PosixInstanceGuard::BringRunningInstanceForward() {
    const auto answer = Ask(socketPath_, ShowVerb, AnswerWaitMs);
    return answer && *answer == Shown;
}

std::optional<std::string> PosixInstanceGuard::SendCommand(const std::string& request) {
    return Ask(socketPath_, CommandPrefix + request, CommandAnswerWaitMs);
}

void PosixInstanceGuard::OnCommand(std::function<std::string(const std::string&)> handler) {
    std::lock_guard lock(handlerMutex_);
    commandHandler_ = std::move(handler);
}

void PosixInstanceGuard::OnActivationRequest(std::function<bool()> handler) {
    std::lock_guard lock(handlerMutex_);
    handler_ = std::move(handler);
}

void PosixInstanceGuard::Serve() {
    std::vector<Connection> connections;
    std::vector<pollfd> watched;
    for (;;) {
        watched.assign({pollfd{stopPipe_[0], POLLIN, 0}, pollfd{listener_, POLLIN, 0}});
        auto wake = SteadyClock::time_point::max();
        for (const Connection& connection : connections) {
            watched.push_back(pollfd{connection.fd, POLLIN, 0});
            wake = std::min(wake, connection.deadline);
        }
        int timeoutMs = -1;
        if (!connections.empty()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - SteadyClock::now()).count();
            timeoutMs = static_cast<int>(std::max<decltype(left)>(left, 0));
        }
        if (poll(watched.data(), watched.size(), timeoutMs) < 0 && errno != EINTR) {
            break;
        }
        if (watched[0].revents != 0) {
            break;
        }

        const auto now = SteadyClock::now();
        std::vector<Connection> open;
        for (std::size_t i = 0; i < connections.size(); ++i) {
            Connection& connection = connections[i];
            const Reading reading = watched[i + 2].revents != 0 ? connection.Read() : Reading::Open;
            if (reading == Reading::Whole) {
                Take(connection.fd, connection.Request());
            } else if (reading == Reading::Over || now >= connection.deadline) {
                close(connection.fd);
            } else {
                open.push_back(std::move(connection));
            }
        }
        connections = std::move(open);

        if (watched[1].revents != 0) {
            AcceptWaiting(connections);
        }
    }
    for (const Connection& connection : connections) {
        close(connection.fd);
    }
}

void PosixInstanceGuard::AcceptWaiting(std::vector<Connection>& connections) {
    for (;;) {
        int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
            // Out of descriptors: the spare one lets the waiting connection
            // in to be told so, instead of leaving it to time out.
            if (spareFd_ >= 0) {
                close(spareFd_);
                fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd >= 0) {
                    SendLine(fd, InstanceBusyAnswer);
                    close(fd);
                }
                spareFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
                continue;
            }
            // A short pause keeps this loop from spinning on the waiting one.
            poll(nullptr, 0, 100);
            break;
        }
        if (fd < 0) {
            return; // EAGAIN: all taken; anything else is tried again at the next wake
        }
        // Only the same user may ask us anything.
        if (!PeerIsSameUser(fd)) {
            close(fd);
            continue;
        }
        // A client sends its request as soon as it is connected: it is
        // usually here already.
        Connection connection{fd, SteadyClock::now() + RequestDeadline, {}};
        const Reading reading = connection.Read();
        if (reading == Reading::Whole) {
            Take(fd, connection.Request());
        } else if (reading == Reading::Over) {
            close(fd);
        } else if (connections.size() < capacity_.connections || MakeRoom(connections)) {
            connections.push_back(std::move(connection));
        } else {
            SendLine(fd, InstanceBusyAnswer);
            close(fd);
        }
    }
}

bool PosixInstanceGuard::MakeRoom(std::vector<Connection>& connections) {
    // Oldest first; a client in the middle of its request is never the one.
    for (auto it = connections.begin(); it != connections.end(); ++it) {
        if (!it->received.empty()) {
            continue;
        }
        const Reading reading = it->Read();
        if (reading == Reading::Whole) {
            Take(it->fd, it->Request());
        } else if (reading == Reading::Open && !it->received.empty()) {
            continue; // it has just begun to speak
        } else {
            // A silent client (or one slow to start) hears why it is let go.
            if (reading == Reading::Open) {
                SendLine(it->fd, InstanceBusyAnswer);
            }
            close(it->fd);
        }
        connections.erase(it);
        return true;
    }
    return false;
}

void PosixInstanceGuard::Take(int fd, const std::string& request) {
    if (request.rfind(CommandPrefix, 0) == 0) {
        // A command may wait for the program (a change of picture): an
        // answerer carries it while this thread goes on reading the others.
        {
            std::lock_guard lock(commandsMutex_);
            if (unanswered_ < capacity_.commands) {
                ++unanswered_;
                commands_.push_back(Command{fd, request});
                commandsChanged_.notify_one();
                return;
            }
        }
        SendLine(fd, InstanceBusyAnswer);
        close(fd);
        return;
    }
    // The others are answered at once.
    const std::string answer = Answer(request);
    if (!answer.empty()) {
        SendLine(fd, answer);
    }
    close(fd);
}

void PosixInstanceGuard::AnswerCommands() {
    for (;;) {
        Command command;
        {
            std::unique_lock lock(commandsMutex_);
            commandsChanged_.wait(lock, [this] { return ending_ || !commands_.empty(); });
            if (ending_) {
                return;
            }
            command = std::move(commands_.front());
            commands_.pop_front();
        }
        SendLine(command.fd, Answer(command.request));
        close(command.fd);
        std::lock_guard lock(commandsMutex_);
        --unanswered_;
    }
}

std::string PosixInstanceGuard::Answer(const std::string& request) {
    if (request == PingVerb) {
        return {};
    }
    if (request.rfind(CommandPrefix, 0) == 0) {
        std::function<std::string(const std::string&)> command;
        {
            std::lock_guard lock(handlerMutex_);
            command = commandHandler_;
        }
        const std::string answer = command ? command(request.substr(std::strlen(CommandPrefix))) : Unknown;
        // The answer is one line, whatever the handler made of it.
        return answer.substr(0, answer.find('\n'));
    }
    if (request != ShowVerb) {
        return Unknown;
    }
    std::function<bool()> handler;
    {
        std::lock_guard lock(handlerMutex_);
        handler = handler_;
    }
    return handler && handler() ? Shown : NotShown;
}

std::unique_ptr<InstanceGuard> CreateInstanceGuard() {
    return std::make_unique<PosixInstanceGuard>();
}

} // namespace zarvo

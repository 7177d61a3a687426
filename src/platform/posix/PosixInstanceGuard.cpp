/*
 * Keeps one instance per session through a Unix stream socket. Acquire binds the socket and starts
 * a server thread that accepts connections one at a time. When binding fails, Acquire connects to
 * see whether someone listens, and on a refused or missing socket it removes the file and binds
 * once more. BringRunningInstanceForward sends "show\n" and waits up to five seconds for "ok". The
 * server checks the peer's uid, waits up to two seconds for the request, calls the handler stored
 * under handlerMutex_, and answers "ok\n" or "no\n". The destructor stops the thread by shutting
 * the listener down, then removes the socket file.
 */
#include "platform/posix/PosixInstanceGuard.h"

#include "platform/PlatformFactory.h"
#include "platform/posix/RuntimeDirectory.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zarvo {

namespace {

// Sent and compared without its terminating NUL, as 5 bytes.
constexpr char ShowRequest[] = "show\n";

std::string SessionName() {
    // Takes the first non-empty variable and turns every non-alphanumeric byte into '_', so that,
    // for example, DISPLAY ":0" becomes "_0" in the socket's file name.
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
    // sun_path must also hold the terminating NUL, so a path that fills it is refused.
    if (native.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, native.c_str(), native.size() + 1);
    return true;
}

int Connect(const std::filesystem::path& path) {
    sockaddr_un address{};
    if (!FillAddress(path, address)) {
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    // On failure errno is left for Acquire, which tells a dead socket from a live one by it.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Only the same user may ask us to show our window.
bool PeerIsSameUser(int connection) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // SO_PEERCRED gives the uid of the connecting process, compared here with this process's
    // effective uid.
    return getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == geteuid();
}

} // namespace

PosixInstanceGuard::PosixInstanceGuard() : PosixInstanceGuard(DefaultSocketPath()) {}

PosixInstanceGuard::PosixInstanceGuard(std::filesystem::path socketPath) : socketPath_(std::move(socketPath)) {}

PosixInstanceGuard::~PosixInstanceGuard() {
    if (listener_ < 0) {
        return;
    }
    // stopping_ is set first, so the loop ends even if accept returns a connection. The shutdown
    // makes a blocked accept fail, and the join comes before close so the thread never uses a
    // closed descriptor.
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    if (server_.joinable()) {
        server_.join();
    }
    close(listener_);
    std::error_code ignored;
    // The file is removed so the next start can bind the same path.
    std::filesystem::remove(socketPath_, ignored);
}

std::filesystem::path PosixInstanceGuard::DefaultSocketPath() {
    return RuntimeDirectory() / ("zarvo-desktop-" + SessionName() + ".sock");
}

bool PosixInstanceGuard::Bind() {
    sockaddr_un address{};
    if (!FillAddress(socketPath_, address)) {
        return false;
    }
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) {
        return false;
    }
    if (bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        listen(listener_, 4) == 0) {
        // Limits connecting to the socket's owner.
        chmod(socketPath_.c_str(), 0600);
        return true;
    }
    close(listener_);
    listener_ = -1;
    return false;
}

bool PosixInstanceGuard::Acquire() {
    if (Bind()) {
        server_ = std::thread([this] { Serve(); });
        return true;
    }
    const int running = Connect(socketPath_);
    if (running >= 0) {
        // Tell the listener at once that this was only a look, so it does not wait for a request.
        send(running, "ping\n", 5, MSG_NOSIGNAL);
        close(running);
        return false;
    }
    // Nobody listens: a socket left behind by a program that crashed.
    if (errno == ECONNREFUSED || errno == ENOENT) {
        unlink(socketPath_.c_str());
        if (Bind()) {
            server_ = std::thread([this] { Serve(); });
            return true;
        }
    }
    // A guard that cannot be made counts as a first instance.
    return true;
}

bool PosixInstanceGuard::BringRunningInstanceForward() {
    const int fd = Connect(socketPath_);
    if (fd < 0) {
        return false;
    }
    bool shown = false;
    if (send(fd, ShowRequest, sizeof ShowRequest - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof ShowRequest - 1)) {
        pollfd waiting{fd, POLLIN, 0};
        char reply[8] = {};
        // The reply buffer is zeroed and at most 7 bytes are read, so the compare always sees a
        // terminated string.
        if (poll(&waiting, 1, 5000) == 1 && recv(fd, reply, sizeof reply - 1, 0) > 0) {
            shown = std::strncmp(reply, "ok", 2) == 0;
        }
    }
    close(fd);
    return shown;
}

void PosixInstanceGuard::OnActivationRequest(std::function<bool()> handler) {
    std::lock_guard lock(handlerMutex_);
    // The server thread reads handler_ concurrently, so replacing it goes through the mutex.
    handler_ = std::move(handler);
}

void PosixInstanceGuard::Serve() {
    while (!stopping_) {
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            // Any other error, including the one caused by the destructor's shutdown, ends the
            // thread.
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;
        }
        // Connections are answered one by one, so a silent client delays the next by up to the
        // two-second wait in Answer.
        Answer(connection);
        close(connection);
    }
}

void PosixInstanceGuard::Answer(int connection) {
    if (!PeerIsSameUser(connection)) {
        return;
    }
    pollfd waiting{connection, POLLIN, 0};
    char request[16] = {};
    // Acquire's "ping\n" fails this compare, so a look at the socket never calls the handler.
    if (poll(&waiting, 1, 2000) != 1 || recv(connection, request, sizeof request - 1, 0) <= 0 ||
        std::strncmp(request, ShowRequest, sizeof ShowRequest - 1) != 0) {
        return;
    }
    // The handler is copied under the lock and called outside it, so it can call
    // OnActivationRequest without deadlocking.
    std::function<bool()> handler;
    {
        std::lock_guard lock(handlerMutex_);
        handler = handler_;
    }
    // With no handler set, the answer is "no".
    const bool shown = handler && handler();
    const char* reply = shown ? "ok\n" : "no\n";
    send(connection, reply, 3, MSG_NOSIGNAL);
}

std::unique_ptr<InstanceGuard> CreateInstanceGuard() {
    // Uses the session's default socket path.
    return std::make_unique<PosixInstanceGuard>();
}

} // namespace zarvo

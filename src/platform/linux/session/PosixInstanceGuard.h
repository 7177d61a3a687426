#pragma once

#include "platform/InstanceGuard.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zarvo {

// How much the guard's socket takes at once. Beyond it nothing is dropped
// unanswered: a connection that has said nothing gives way to a newer one, and
// a request that cannot be taken is told InstanceBusyAnswer.
struct InstanceGuardCapacity {
    // Connections whose request is still being read.
    std::size_t connections = 256;
    // Commands read and not yet answered (waiting or being carried out).
    std::size_t commands = 256;
    // Threads that carry commands to the handler side by side, so that one
    // slow command (a change of picture) holds up no other.
    std::size_t answerers = 4;
};

// One instance per login session: a listening local socket, named after the
// session, in a folder that only this user can enter. A second start connects
// to it and, once the listener has shown itself to be this same user, asks it
// to come forward.
//
// The conversation is one line each way: a request ("show") and its answer
// ("ok", "no", or "unknown" for a request this instance does not serve).
// "cmd <word>" carries a command; its answer line is the program's, or "busy"
// when the guard cannot take it now.
class PosixInstanceGuard : public InstanceGuard {
public:
    PosixInstanceGuard();
    // An empty path means that no private folder could be found: there is no
    // guard, and every start counts as a first instance.
    explicit PosixInstanceGuard(std::filesystem::path socketPath, InstanceGuardCapacity capacity = {});
    ~PosixInstanceGuard() override;
    PosixInstanceGuard(const PosixInstanceGuard&) = delete;
    PosixInstanceGuard& operator=(const PosixInstanceGuard&) = delete;

    bool Acquire() override;
    bool BringRunningInstanceForward() override;
    void OnActivationRequest(std::function<bool()> handler) override;
    std::optional<std::string> SendCommand(const std::string& request) override;
    void OnCommand(std::function<std::string(const std::string&)> handler) override;
    // Stops serving, closes the socket and removes it.
    void Release() override;

    // The socket in the first folder that is private to this user:
    // $XDG_RUNTIME_DIR, then a folder of ours in the temporary directory, then
    // one in the user's cache folder. Empty when none is.
    static std::filesystem::path DefaultSocketPath();

    const std::filesystem::path& socketPath() const { return socketPath_; }

private:
    struct Connection;
    struct Command {
        int fd = -1;
        std::string request;
    };

    bool Bind();
    bool Listen();
    void Serve();
    void AcceptWaiting(std::vector<Connection>& connections);
    // Makes room for one more connection: the oldest that has said nothing
    // is told busy and closed. False when every one is in the middle of a
    // request.
    bool MakeRoom(std::vector<Connection>& connections);
    // Answers a whole request line and closes fd, now or on an answerer.
    void Take(int fd, const std::string& request);
    void AnswerCommands();
    // The answer line to one request line.
    std::string Answer(const std::string& request);

    std::filesystem::path socketPath_;
    InstanceGuardCapacity capacity_;
    int listener_ = -1;
    // Written to end the serving thread.
    int stopPipe_[2] = {-1, -1};
    // Held open so that, out of descriptors, a waiting connection can still be
    // accepted and told busy.
    int spareFd_ = -1;
    std::thread server_;

    std::mutex commandsMutex_;
    std::condition_variable commandsChanged_;
    std::deque<Command> commands_;
    std::size_t unanswered_ = 0;
    bool ending_ = false;
    std::vector<std::thread> answerers_;

    std::mutex handlerMutex_;
    std::function<bool()> handler_;
    std::function<std::string(const std::string&)> commandHandler_;
};

} // namespace zarvo

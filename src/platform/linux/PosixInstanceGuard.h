#pragma once

#include "platform/InstanceGuard.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace zarvo {

// One instance per login session: a listening local socket, named after the
// session, in a folder that only this user can enter. A second start connects
// to it and, once the listener has shown itself to be this same user, asks it
// to come forward.
//
// The conversation is one line each way: a request ("show") and its answer
// ("ok", "no", or "unknown" for a request this instance does not serve).
// "cmd <word>" carries a command; its answer line is the program's.
class PosixInstanceGuard : public InstanceGuard {
public:
    PosixInstanceGuard();
    // An empty path means that no private folder could be found: there is no
    // guard, and every start counts as a first instance.
    explicit PosixInstanceGuard(std::filesystem::path socketPath);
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
    bool Bind();
    bool Listen();
    void Serve();
    // The answer line to one request line.
    std::string Answer(const std::string& request);

    std::filesystem::path socketPath_;
    int listener_ = -1;
    // Written to end the serving thread.
    int stopPipe_[2] = {-1, -1};
    std::thread server_;
    std::mutex handlerMutex_;
    std::function<bool()> handler_;
    std::function<std::string(const std::string&)> commandHandler_;
};

} // namespace zarvo

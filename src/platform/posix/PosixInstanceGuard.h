#pragma once

#include "platform/InstanceGuard.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

namespace zarvo {

// One instance per login session: a listening local socket in $XDG_RUNTIME_DIR
// named after the session. A second start connects to it and asks the first
// to come forward.
class PosixInstanceGuard : public InstanceGuard {
public:
    PosixInstanceGuard();
    explicit PosixInstanceGuard(std::filesystem::path socketPath);
    ~PosixInstanceGuard() override;

    bool Acquire() override;
    bool BringRunningInstanceForward() override;
    void OnActivationRequest(std::function<bool()> handler) override;

    static std::filesystem::path DefaultSocketPath();

private:
    bool Bind();
    void Serve();
    void Answer(int connection);

    std::filesystem::path socketPath_;
    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread server_;
    std::mutex handlerMutex_;
    std::function<bool()> handler_;
};

} // namespace zarvo

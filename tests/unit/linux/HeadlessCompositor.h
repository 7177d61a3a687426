#pragma once

#include "host/ChildProcess.h"
#include "host/TempDir.h"
#include "host/linux/ScopedEnv.h"
#include "platform/linux/images/RgbImage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zarvo::test {

// A Wayland compositor of Debian's, run headless in a runtime folder of the
// test's own, with the test's environment pointing at it. Compositors refuse
// to run as root: there they run as nobody.
class HeadlessCompositor {
public:
    enum class Kind { Sway, Phoc, Weston };

    // config: sway's configuration (the others take none); outputs: how many sway starts with.
    HeadlessCompositor(Kind kind, std::string config = {}, int outputs = 1);
    ~HeadlessCompositor();

    // Why it cannot run here; empty once its socket is up and env points at it.
    std::string Start(ScopedEnv& env);
    // Ends it, as the end of a session does.
    void Stop();

    // A command to sway, through its socket (the program is not told of it).
    bool Message(const std::vector<std::string>& arguments);
    // What one output shows, through the screencopy protocol.
    RgbImage Shot(const std::string& output);
    // Waits, within a generous bound, until what the output shows passes.
    bool ShowsSoon(const std::string& output, const std::function<bool(const RgbImage&)>& check);

    // sway's IPC socket, for the program's own swaymsg.
    const std::string& SwaySocket() const { return sway_socket_; }
    // A folder the compositor's own clients (swaybg) may read pictures from.
    const std::filesystem::path& Folder() const { return dir_.path(); }

private:
    Kind kind_;
    std::string config_;
    int outputs_;
    TempDir dir_;
    std::string sway_socket_;
    std::string display_;
    std::unique_ptr<ChildProcess> process_;
};

} // namespace zarvo::test

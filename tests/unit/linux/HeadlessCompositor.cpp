/*
 * Runs a headless Wayland compositor (sway, phoc or weston) as a child process for tests and reads
 * back what it shows. Start checks the tools, prepares a private runtime folder, launches the
 * compositor and waits for its sockets, then sets WAYLAND_DISPLAY in the caller's ScopedEnv.
 * Message, which drives sway only, Shot and ShowsSoon make sense only after Start has returned an
 * empty string. Shot runs grim for a PPM and FromPpm turns it into an RgbImage. Stop, also run by
 * the destructor, ends the child and drops process_, so a second call does nothing.
 */
#include "unit/linux/HeadlessCompositor.h"

#include "platform/linux/desktops/ProcessRunner.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace zarvo::test {

namespace fs = std::filesystem;

namespace {

// The name is passed as $0 rather than pasted into the script, so it is never parsed as shell
// code; success means the shell found it.
bool Installed(const std::string& program) {
    return ProcessRunner::Run({"sh", "-c", "command -v \"$0\"", program}).Succeeded();
}

// A binary PPM as grim writes it.
RgbImage FromPpm(const std::string& bytes) {
    std::istringstream in(bytes);
    std::string magic;
    int width = 0;
    int height = 0;
    int maximum = 0;
    in >> magic >> width >> height >> maximum;
    // Skips the one whitespace byte ending the header, so tellg points at the first pixel byte.
    in.get();
    RgbImage image;
    // An empty image, width 0, comes back for any header other than P6 with a positive size and
    // maximum 255, or below for too few pixel bytes; ShowsSoon tests width for this.
    if (magic != "P6" || width <= 0 || height <= 0 || maximum != 255) {
        return image;
    }
    const auto start = static_cast<std::size_t>(in.tellg());
    // Example: "P6\n2 1\n255\n" is 11 bytes, so a 2 by 1 image needs at least 11 + 6 = 17.
    if (bytes.size() < start + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
        return image;
    }
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const auto* rgb = reinterpret_cast<const unsigned char*>(bytes.data() + start + i * 3);
        // Packs each pixel as 0xRRGGBB.
        image.pixels[i] = std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
    }
    return image;
}

} // namespace

HeadlessCompositor::HeadlessCompositor(Kind kind, std::string config, int outputs)
    : kind_(kind), config_(std::move(config)), outputs_(outputs) {}

HeadlessCompositor::~HeadlessCompositor() {
    Stop();
}

std::string HeadlessCompositor::Start(ScopedEnv& env) {
    const char* program = kind_ == Kind::Sway ? "sway" : kind_ == Kind::Phoc ? "phoc" : "weston";
    for (const char* needed : {program, "grim", "setpriv"}) {
        if (!Installed(needed)) {
            return std::string(needed) + " is not installed";
        }
    }
    // The test folder becomes 0755 so that the compositor, when run as nobody, can reach the
    // config and the runtime folder inside it.
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    const auto run = dir_.path() / "run";
    fs::create_directories(run);
    // The runtime folder stays owner-only; as root it is handed to nobody below, who then owns it.
    fs::permissions(run, fs::perms::owner_all);
    env.Set("XDG_RUNTIME_DIR", run.native());
    // Clearing these stops anything started under this environment from finding an outer session;
    // WAYLAND_DISPLAY is set again only once this compositor is ready.
    env.Unset("DISPLAY");
    env.Unset("WAYLAND_DISPLAY");
    env.Unset("SWAYSOCK");
    env.Unset("XDG_CURRENT_DESKTOP");
    env.Unset("DESKTOP_SESSION");
    std::vector<std::string> argv;
    // wlroots settings for the headless backend, no input devices and pixman software rendering;
    // weston takes its backend and size from its arguments instead.
    std::vector<std::string> environment = {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                                            "WLR_RENDERER=pixman"};
    switch (kind_) {
    case Kind::Sway:
        std::ofstream(dir_.path() / "config") << config_;
        argv = {"sway", "-c", (dir_.path() / "config").native()};
        environment.push_back("WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs_));
        // display_ names the socket file expected in the runtime folder, whose appearance marks
        // readiness.
        display_ = "wayland-1";
        break;
    case Kind::Phoc:
        // Without XWayland, which would outlive it holding the test's output.
        std::ofstream(dir_.path() / "phoc.ini") << "[core]\nxwayland=false\n";
        environment.push_back("WLR_HEADLESS_OUTPUTS=1");
        argv = {"phoc", "-C", (dir_.path() / "phoc.ini").native()};
        display_ = "wayland-0";
        break;
    case Kind::Weston:
        argv = {"weston", "--backend=headless-backend.so", "--socket=wayland-5", "--width=320", "--height=240"};
        display_ = "wayland-5";
        break;
    }
    if (::geteuid() == 0) {
        if (::chown(run.c_str(), 65534, 65534) != 0) {
            return "cannot hand the runtime folder to nobody";
        }
        // setpriv switches to uid and gid 65534, nobody, with no supplementary groups, before
        // running the compositor.
        argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    process_ = std::make_unique<ChildProcess>();
    if (!process_->Start(argv, environment)) {
        return std::string(program) + " did not start";
    }
    // Its socket appears once it serves clients; a generous bound, never a pace.
    for (int tries = 0; tries < 200; ++tries) {
        // Up to 200 tries of 50 ms, about ten seconds; sway must also show its IPC socket, whose
        // path is kept for Message and Stop.
        bool ready = fs::exists(run / display_);
        if (kind_ == Kind::Sway) {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(run, error)) {
                if (entry.path().filename().native().starts_with("sway-ipc.")) {
                    sway_socket_ = entry.path().native();
                }
            }
            ready = ready && !sway_socket_.empty();
        }
        if (ready) {
            env.Set("WAYLAND_DISPLAY", display_);
            return "";
        }
        // A compositor that has exited ends the wait at once instead of running out the bound.
        if (process_->HasEnded()) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::string(program) + " did not start";
}

void HeadlessCompositor::Stop() {
    if (!process_) {
        return;
    }
    // sway is asked to exit over IPC and waited on; the others, or a sway whose IPC socket was
    // never found, get SIGTERM.
    if (kind_ == Kind::Sway && !sway_socket_.empty()) {
        ProcessRunner::Run({"swaymsg", "-s", sway_socket_, "exit"});
        process_->Wait();
    } else {
        process_->End(SIGTERM);
    }
    // Dropping the process makes any later Stop return at once.
    process_.reset();
}

bool HeadlessCompositor::Message(const std::vector<std::string>& arguments) {
    // Uses the IPC socket Start found, which stays empty for kinds other than sway.
    std::vector<std::string> argv = {"swaymsg", "-s", sway_socket_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return ProcessRunner::Run(argv).Succeeded();
}

RgbImage HeadlessCompositor::Shot(const std::string& output) {
    std::vector<std::string> argv = {"grim", "-t", "ppm"};
    if (!output.empty()) {
        // With no output named, grim captures all outputs together.
        argv.insert(argv.end(), {"-o", output});
    }
    // "-" sends the PPM to standard output, which ProcessRunner collects.
    argv.push_back("-");
    return FromPpm(ProcessRunner::Run(argv).output);
}

bool HeadlessCompositor::ShowsSoon(const std::string& output, const std::function<bool(const RgbImage&)>& check) {
    // The compositor draws the next frame after the change; a generous bound, never a pace.
    for (int tries = 0; tries < 100; ++tries) {
        const RgbImage seen = Shot(output);
        // Empty shots, from a failing grim or a bad PPM, are retried without calling check; up to
        // 100 tries of 50 ms, about five seconds.
        if (seen.width > 0 && check(seen)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace zarvo::test

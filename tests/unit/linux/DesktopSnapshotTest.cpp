// The old wallpaper comes back exactly, on each desktop's own components:
// dconf on a private session bus for the GNOME family, xfconfd (and
// xfdesktop) on Xvfb for XFCE, feh's root picture on Xvfb for plain X11,
// headless sway with swaybg, its screen read by grim (also as a compositor
// the program draws the background on itself); Plasma, which cannot
// run here, through a stand-in for its shell on D-Bus that runs its scripts.
#include "common/PathText.h"
#include "engine/WallpaperApplier.h"
#include "host/ChildProcess.h"
#include "host/ScriptedUserInterface.h"
#include "platform/Desktop.h"
#include "platform/FileOps.h"
#include "platform/linux/desktops/FileUri.h"
#include "platform/linux/desktops/ProcessRunner.h"
#ifdef ZARVO_HAVE_PLASMA
#include "platform/linux/desktops/plasma/PlasmaDesktop.h"
#endif
#include "host/ExifBytes.h"
#include "unit/linux/DesktopTestSupport.h"
#include "unit/linux/EncodedPictures.h"
#include "unit/linux/PlasmaShellStandIn.h"
#include "unit/linux/PrivateSessionBus.h"
#include "unit/linux/PrivateXvfb.h"
#include "unit/linux/X11TestDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <gio/gio.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zarvo {
namespace {

using namespace desktoptest;
using test::ChildProcess;
namespace fs = std::filesystem;

// A session of the test's own below root: its home, configuration, state
// and runtime folders, and no session bus until a rig starts one.
void UsePrivateSession(const fs::path& root, const fs::path& home, ScopedEnv& env) {
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    env.Set("HOME", home.native());
    env.Set("XDG_CONFIG_HOME", (home / ".config").native());
    env.Set("XDG_STATE_HOME", (root / "state").native());
    env.Set("XDG_RUNTIME_DIR", (root / "run").native());
    env.Unset("DBUS_SESSION_BUS_ADDRESS");
}

bool Installed(const std::string& program) {
    return ProcessRunner::Run({"sh", "-c", "command -v \"$0\"", program}).Succeeded();
}

std::string Output(const std::vector<std::string>& argv) {
    return ProcessRunner::Run(argv).output;
}

// A string as "gsettings set" takes it.
std::string Printed(const std::string& text) {
    GVariant* value = g_variant_ref_sink(g_variant_new_string(text.c_str()));
    gchar* printed = g_variant_print(value, FALSE);
    std::string out(printed);
    g_free(printed);
    g_variant_unref(value);
    return out;
}

// One desktop as a test meets it: its components running, the user's own
// wallpaper state put in place, and everything about that state that can be
// looked at.
class Rig {
public:
    virtual ~Rig() = default;
    // Why the test cannot run here; empty when the desktop is up.
    virtual std::string Start(ScopedEnv& env) = 0;
    virtual void PutUserState(const fs::path& pictures) = 0;
    virtual std::string Observe() = 0;
    // A desktop that draws after the change has been accepted.
    virtual bool Asynchronous() const { return false; }
    // Whether the desktop can read a link in our private folder (sway run
    // as another user than the test cannot).
    virtual bool ReadsPrivateFolder() const { return true; }
    // Whether the pictures it shows reach it where it can read them: the
    // upright copies sit in our private folder, unless the program draws the
    // pictures itself.
    virtual bool ReadsUprightCopies() const { return ReadsPrivateFolder(); }
    // Whether the picture stays on show when the program is killed (a
    // surface of the program's own goes with it).
    virtual bool PictureOutlivesTheProgram() const { return true; }

    // What is observed once it is the expected state, or once it is no
    // longer the old one; for a desktop that draws later, after a generous
    // bound at the most.
    std::string ObserveWhen(const std::function<bool(const std::string&)>& done) {
        std::string seen = Observe();
        for (int tries = 0; Asynchronous() && !done(seen) && tries < 100; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            KeepDesktopProgramRunning();
            seen = Observe();
        }
        return seen;
    }
    // A desktop program that draws the picture and ended by itself is
    // started again: it draws what its settings hold, which is what is tested.
    virtual void KeepDesktopProgramRunning() {}
    std::string ObserveEqual(const std::string& expected) {
        return ObserveWhen([&](const std::string& seen) { return seen == expected; });
    }
    std::string ObserveChangeFrom(const std::string& old) {
        return ObserveWhen([&](const std::string& seen) { return seen != old; });
    }
};

// GNOME, MATE and Cinnamon: their schemas in real dconf.
class GSettingsRig : public Rig {
public:
    // values: each key with a function of the pictures folder giving its printed value.
    GSettingsRig(std::string desktop, std::string schema,
                 std::vector<std::pair<std::string, std::function<std::string(const fs::path&)>>> values)
        : desktop_(std::move(desktop)), schema_(std::move(schema)), values_(std::move(values)) {}

    std::string Start(ScopedEnv& env) override {
        if (!PrivateSessionBus::Available() || !Installed("gsettings") || !fs::exists("/usr/libexec/dconf-service")) {
            return "dbus-daemon, gsettings or dconf-service is not installed";
        }
        if (!ProcessRunner::Run({"gsettings", "list-keys", schema_}).Succeeded()) {
            return "the schema " + schema_ + " is not installed";
        }
        env.Set("XDG_CURRENT_DESKTOP", desktop_);
        bus_ = std::make_unique<PrivateSessionBus>();
        return bus_->address().empty() ? "no session bus" : "";
    }
    void PutUserState(const fs::path& pictures) override {
        for (const auto& [key, value] : values_) {
            ASSERT_TRUE(ProcessRunner::Run({"gsettings", "set", schema_, key, value(pictures)}).Succeeded()) << key;
        }
    }
    std::string Observe() override {
        std::string all;
        for (const auto& [key, value] : values_) {
            all += key + "=" + Output({"gsettings", "get", schema_, key});
        }
        return all;
    }

private:
    std::string desktop_;
    std::string schema_;
    std::vector<std::pair<std::string, std::function<std::string(const fs::path&)>>> values_;
    std::unique_ptr<PrivateSessionBus> bus_;
};

std::function<std::string(const fs::path&)> UriOf(const std::string& name) {
    return [name](const fs::path& pictures) { return Printed(FileUri::FromPath((pictures / name).native())); };
}

std::function<std::string(const fs::path&)> PathOf(const std::string& name) {
    return [name](const fs::path& pictures) { return Printed((pictures / name).native()); };
}

std::function<std::string(const fs::path&)> Literal(const std::string& text) {
    return [text](const fs::path&) { return text; };
}

// A private X server for the rigs that need one.
class XRig : public Rig {
protected:
    // pcmanfm-qt divides by the screen's size in millimetres: a size and a dpi it can use.
    std::string StartX(ScopedEnv& env) {
        if (!PrivateXvfb::Available()) {
            return "Xvfb is not installed";
        }
        xvfb_ = std::make_unique<PrivateXvfb>("320x240x24", std::vector<std::string>{"-dpi", "96"});
        if (xvfb_->name().empty()) {
            return "Xvfb did not start";
        }
        env.Set("DISPLAY", xvfb_->name());
        x_ = std::make_unique<X11TestDisplay>(xvfb_->name());
        return "";
    }
    std::string RootPixels() {
        int width = 0;
        int height = 0;
        const auto pixels = x_->RootPixels(&width, &height);
        return std::string(reinterpret_cast<const char*>(pixels.data()), pixels.size() * sizeof pixels[0]);
    }

    std::unique_ptr<PrivateXvfb> xvfb_;
    std::unique_ptr<X11TestDisplay> x_;
};

// Plain X11: another program's root picture.
class X11RootRig : public XRig {
public:
    std::string Start(ScopedEnv& env) override {
        if (!Installed("feh")) {
            return "feh is not installed";
        }
        env.Unset("XDG_CURRENT_DESKTOP");
        return StartX(env);
    }
    void PutUserState(const fs::path& pictures) override {
        const auto file = pictures / "theirs.bmp";
        WriteWholeFile(file, BmpBytes(Blocks({{0x123456, 0xABCDEF}, {0x00FF7F, 0x7F0000}}, 20)));
        ASSERT_TRUE(ProcessRunner::Run({"feh", "--no-fehbg", "--bg-center", file.native()}).Succeeded());
    }
    std::string Observe() override { return RootPixels(); }
};

constexpr char kXfceChannel[] = "xfce4-desktop";

// XFCE: three workspaces with pictures of their own, one without a style.
class XfceRig : public XRig {
public:
    std::string Start(ScopedEnv& env) override {
        if (!PrivateSessionBus::Available() || !Installed("xfconf-query")) {
            return "dbus-daemon or xfconf-query is not installed";
        }
        env.Set("XDG_CURRENT_DESKTOP", "XFCE");
        bus_ = std::make_unique<PrivateSessionBus>();
        return bus_->address().empty() ? "no session bus" : StartX(env);
    }
    void PutUserState(const fs::path& pictures) override {
        for (int workspace = 0; workspace < 3; ++workspace) {
            const std::string base = "/backdrop/screen0/monitorscreen/workspace" + std::to_string(workspace);
            Set(base + "/last-image", "string", (pictures / ("space " + std::to_string(workspace) + ".jpg")).native());
            if (workspace < 2) {
                Set(base + "/image-style", "int", workspace == 0 ? "5" : "2");
            }
        }
    }
    std::string Observe() override { return Output({"xfconf-query", "-c", kXfceChannel, "-l", "-v"}); }

    static void Set(const std::string& property, const std::string& type, const std::string& value) {
        ASSERT_TRUE(
            ProcessRunner::Run({"xfconf-query", "-c", kXfceChannel, "-p", property, "-n", "-t", type, "-s", value})
                .Succeeded());
    }

private:
    std::unique_ptr<PrivateSessionBus> bus_;
};

// sway: the user's background comes from the configuration it started with.
// sway refuses to run as root; there it runs as nobody. With its IPC socket
// hidden from the program, it is any compositor with a layer shell and no
// settings for the background: the program draws its own surfaces over swaybg's.
class SwayRig : public Rig {
public:
    explicit SwayRig(bool hideIpc = false) : hideIpc_(hideIpc) {}
    ~SwayRig() override {
        if (sway_) {
            ProcessRunner::Run({"swaymsg", "-s", socket_, "exit"});
        }
    }
    std::string Start(ScopedEnv& env) override {
        for (const char* program : {"sway", "swaymsg", "swaybg", "grim", "setpriv"}) {
            if (!Installed(program)) {
                return std::string(program) + " is not installed";
            }
        }
        fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
        const auto run = dir_.path() / "run";
        fs::create_directories(run);
        fs::permissions(run, fs::perms::owner_all);
        const auto theirs = dir_.path() / "theirs.bmp";
        WriteWholeFile(theirs, BmpBytes(Blocks({{0x123456}}, 4)));
        WriteWholeFile(dir_.path() / "config", "output * resolution 160x120\noutput * bg " + theirs.native() +
                                                   " stretch\noutput HEADLESS-1 {\n  bg #ABCDEF solid_color\n}\n");
        env.Set("XDG_RUNTIME_DIR", run.native());
        env.Set("WLR_BACKENDS", "headless");
        env.Set("WLR_LIBINPUT_NO_DEVICES", "1");
        env.Unset("DISPLAY");
        std::vector<std::string> argv = {"sway", "-c", (dir_.path() / "config").native()};
        if (::geteuid() == 0) {
            if (::chown(run.c_str(), 65534, 65534) != 0) {
                return "cannot hand the runtime folder to nobody";
            }
            argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        }
        sway_ = std::make_unique<ChildProcess>(argv);
        for (int tries = 0; tries < 100; ++tries) {
            for (const auto& entry : fs::directory_iterator(run)) {
                if (entry.path().filename().native().starts_with("sway-ipc.")) {
                    socket_ = entry.path().native();
                }
            }
            if (!socket_.empty() && fs::exists(run / "wayland-1")) {
                env.Set("WAYLAND_DISPLAY", "wayland-1");
                if (!hideIpc_) {
                    env.Set("SWAYSOCK", socket_);
                    env.Set("XDG_CURRENT_DESKTOP", "sway");
                }
                return "";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "sway did not start";
    }
    void PutUserState(const fs::path& pictures) override {
        // swaybg runs as sway's user and must read the test's pictures.
        for (fs::path folder = pictures; folder != fs::temp_directory_path() && folder.has_relative_path();
             folder = folder.parent_path()) {
            fs::permissions(folder, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
        }
        // The configured picture is drawn once swaybg has started.
        ObserveWhen([](const std::string& seen) { return seen.find("\xAB\xCD\xEF") != std::string::npos; });
    }
    std::string Observe() override { return Output({"grim", "-t", "ppm", "-"}); }
    bool Asynchronous() const override { return true; }
    bool ReadsPrivateFolder() const override { return ::geteuid() != 0; }
    bool ReadsUprightCopies() const override { return hideIpc_ || ReadsPrivateFolder(); }
    bool PictureOutlivesTheProgram() const override { return !hideIpc_; }

private:
    bool hideIpc_;
    std::string socket_;
    TempDir dir_;
    std::unique_ptr<ChildProcess> sway_;
};

#ifdef ZARVO_HAVE_PLASMA
// Plasma cannot run headless here: a stand-in on a bus of our own runs the
// shell's scripts against desktops kept in a file, one showing a slideshow,
// one a plain colour.
class PlasmaRig : public Rig {
public:
    std::string Start(ScopedEnv& env) override {
        const std::string missing = PlasmaShellStandIn::Missing();
        if (!missing.empty()) {
            return missing;
        }
        env.Set("XDG_CURRENT_DESKTOP", "KDE");
        PlasmaDesktop::Provide();
        WriteWholeFile(desktops_, "[]");
        shell_ = std::make_unique<PlasmaShellStandIn>(desktops_);
        return shell_->Started() ? "" : "the stand-in for plasmashell did not start";
    }
    void PutUserState(const fs::path& pictures) override {
        WriteWholeFile(desktops_, R"([
 {"id": 1, "wallpaperPlugin": "org.kde.slideshow",
  "config": {"Wallpaper/org.kde.slideshow/General": {"SlidePaths": ")" +
                                      pictures.native() + R"(", "SlideInterval": 600, "FillMode": 1}}},
 {"id": 7, "wallpaperPlugin": "org.kde.color",
  "config": {"Wallpaper/org.kde.color/General": {"Color": "0,0,255"},
             "Wallpaper/org.kde.image/General": {"Image": "file:///old.jpg", "FillMode": 6}}}
])");
    }
    // What each desktop shows: its plugin and that plugin's configuration.
    std::string Observe() override {
        return Output({"node", "-e",
                       "const d = JSON.parse(require('fs').readFileSync(process.argv[1], 'utf8'));"
                       "console.log(JSON.stringify(d.map(x => [x.id, x.wallpaperPlugin,"
                       " x.config['Wallpaper/' + x.wallpaperPlugin + '/General']])));",
                       desktops_.native()});
    }

private:
    TempDir dir_;
    fs::path desktops_ = dir_.path() / "desktops.json";
    std::unique_ptr<PlasmaShellStandIn> shell_;
};
#endif

// LXDE and LXQt: the desktop program draws the picture in its own window.
class PcmanfmRig : public XRig {
public:
    PcmanfmRig(std::string desktop, std::string program, std::string profile)
        : desktop_(std::move(desktop)), program_(std::move(program)), profile_(std::move(profile)) {}

    std::string Start(ScopedEnv& env) override {
        if (!PrivateSessionBus::Available() || !Installed(program_)) {
            return "dbus-daemon or " + program_ + " is not installed";
        }
        env.Set("XDG_CURRENT_DESKTOP", desktop_);
        bus_ = std::make_unique<PrivateSessionBus>();
        std::string why = bus_->address().empty() ? "no session bus" : StartX(env);
        if (why.empty()) {
            StartProgram();
        }
        return why;
    }
    void StartProgram() {
        program_running_ =
            std::make_unique<ChildProcess>(std::vector<std::string>{program_, "--desktop", "--profile", profile_});
        // A command line sent before the desktop instance listens would
        // make itself the instance and never end; pcmanfm listens on a
        // socket in the runtime folder.
        for (int tries = 0; program_ == "pcmanfm" && tries < 100 && !Listening(); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    void PutUserState(const fs::path& pictures) override {
        const auto theirs = pictures / "theirs.bmp";
        WriteWholeFile(theirs, BmpBytes(Blocks({{0x123456, 0xABCDEF}}, 10)));
        // Handed over once the program is up to take it, drawn (the
        // picture's two halves at the middle of the screen)
        // and stored in its settings, as a user's wallpaper of long ago is.
        const auto settings = fs::path(std::getenv("XDG_CONFIG_HOME")) / program_ / profile_;
        const auto stored = [&] {
            for (const char* name : {"settings.conf", "desktop-items-0.conf"}) {
                if (ReadWholeFile(settings / name).find(theirs.native()) != std::string::npos) {
                    return true;
                }
            }
            return false;
        };
        for (int tries = 0; tries < 100 && (Pixel(155, 120) != 0x123456 || Pixel(165, 120) != 0xABCDEF || !stored());
             ++tries) {
            ProcessRunner::Run(
                {program_, "--profile", profile_, "--set-wallpaper", theirs.native(), "--wallpaper-mode", "center"});
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    std::string Observe() override { return RootPixels(); }
    bool Asynchronous() const override { return true; }
    // pcmanfm has been seen to end now and then while it loads a picture.
    void KeepDesktopProgramRunning() override {
        if (program_running_ && program_running_->HasEnded() && restarts_ < 2) {
            ++restarts_;
            std::fprintf(stderr, "%s ended by itself; started again\n", program_.c_str());
            // Its socket went with it: the new one must be waited for.
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(std::getenv("XDG_RUNTIME_DIR"), error)) {
                if (entry.path().filename().native().starts_with("pcmanfm-socket--")) {
                    fs::remove(entry.path(), error);
                }
            }
            StartProgram();
        }
    }
    static bool Listening() {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(std::getenv("XDG_RUNTIME_DIR"), error)) {
            if (entry.path().filename().native().starts_with("pcmanfm-socket--")) {
                return true;
            }
        }
        return false;
    }
    std::uint32_t Pixel(int x, int y) {
        int width = 0;
        int height = 0;
        const auto pixels = x_->RootPixels(&width, &height);
        return pixels.empty() ? 0 : pixels[static_cast<size_t>(y * width + x)];
    }

private:
    std::string desktop_, program_, profile_;
    std::unique_ptr<PrivateSessionBus> bus_;
    std::unique_ptr<ChildProcess> program_running_;
    int restarts_ = 0;
};

struct RigCase {
    const char* name;
    std::function<std::unique_ptr<Rig>()> make;
};

void PrintTo(const RigCase& rig, std::ostream* out) {
    *out << rig.name;
}

const RigCase kRigs[] = {
    {"Gnome",
     [] {
         return std::make_unique<GSettingsRig>(
             "GNOME", "org.gnome.desktop.background",
             std::vector<std::pair<std::string, std::function<std::string(const fs::path&)>>>{
                 {"picture-uri", UriOf("light.jpg")},
                 {"picture-uri-dark", UriOf("dark.jpg")},
                 {"picture-options", Literal("'spanned'")}});
     }},
    {"Cinnamon",
     [] {
         return std::make_unique<GSettingsRig>(
             "X-Cinnamon", "org.cinnamon.desktop.background",
             std::vector<std::pair<std::string, std::function<std::string(const fs::path&)>>>{
                 {"picture-uri", UriOf("light.jpg")}, {"picture-options", Literal("'spanned'")}});
     }},
    {"Mate",
     [] {
         return std::make_unique<GSettingsRig>(
             "MATE", "org.mate.background",
             std::vector<std::pair<std::string, std::function<std::string(const fs::path&)>>>{
                 {"picture-filename", PathOf("light.jpg")}, {"picture-options", Literal("'spanned'")}});
     }},
    {"Xfce", [] { return std::make_unique<XfceRig>(); }},
    {"X11Root", [] { return std::make_unique<X11RootRig>(); }},
    {"Sway", [] { return std::make_unique<SwayRig>(); }},
    {"LayerShell", [] { return std::make_unique<SwayRig>(true); }},
#ifdef ZARVO_HAVE_PLASMA
    {"Plasma", [] { return std::make_unique<PlasmaRig>(); }},
#endif
    {"Lxde", [] { return std::make_unique<PcmanfmRig>("LXDE", "pcmanfm", "LXDE"); }},
};

class DesktopSnapshotTest : public ::testing::TestWithParam<RigCase> {
protected:
    void SetUp() override {
        home_ = dir_.path() / "home";
        state_ = dir_.path() / "state";
        pictures_ = home_ / "Pictures";
        fs::create_directories(pictures_);
        UsePrivateSession(dir_.path(), home_, env_);
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DESKTOP_SESSION", "SWAYSOCK", "GSETTINGS_BACKEND"}) {
            env_.Unset(name);
        }
        rig_ = GetParam().make();
        const std::string why = rig_->Start(env_);
        if (!why.empty()) {
            GTEST_SKIP() << why;
        }
        // The pictures the user had: only their names matter to the settings.
        for (const char* name : {"light.jpg", "dark.jpg", "space 0.jpg", "space 1.jpg", "space 2.jpg"}) {
            WriteWholeFile(pictures_ / name, JpegBytes(Blocks({{0x808080}}, 4)));
        }
        a_ = pictures_ / "a.bmp";
        b_ = pictures_ / "b b.bmp";
        WriteWholeFile(a_, BmpBytes(Blocks({{0xFF0000}}, 8)));
        WriteWholeFile(b_, BmpBytes(Blocks({{0x00FF00, 0x0000FF}}, 8)));
    }

    std::unique_ptr<WallpaperApplier> Applier(Desktop& desktop) {
        return std::make_unique<WallpaperApplier>(desktop, ui_, system_, *files_);
    }

    TempDir dir_;
    ScopedEnv env_;
    fs::path home_, state_, pictures_, a_, b_;
    std::unique_ptr<Rig> rig_;
    test::ScriptedUserInterface ui_;
    FixedSystemInfo system_;
    std::unique_ptr<FileOps> files_ = CreateFileOps();
};

std::vector<fs::path> Names(const fs::path& folder) {
    std::vector<fs::path> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_P(DesktopSnapshotTest, StartNextStopWithYesPutsEveryValueBack) {
    rig_->PutUserState(pictures_);
    const std::string before = rig_->Observe();
    const auto picturesBefore = Names(pictures_);
    auto desktop = CreateDesktop();
    auto applier = Applier(*desktop);

    OldWallpaperRecord record;
    applier->SaveOldWallpaper(record);
    struct stat info {};
    ASSERT_EQ(::stat((state_ / "zarvo-desktop").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    record.WallpaperRestored = false;
    ASSERT_TRUE(applier->ApplyWallpaper(PathToText(a_), 1));
    const std::string first = rig_->ObserveChangeFrom(before);
    EXPECT_NE(first, before);
    ASSERT_TRUE(applier->ApplyWallpaper(PathToText(b_), 4));
    const std::string second = rig_->ObserveChangeFrom(first);
    EXPECT_NE(second, first);
    // A name with a line break is a picture like any other. It stays until
    // the old wallpaper is back: a desktop program may still be loading it
    // after it shows a first change (pcmanfm has been seen to leave the
    // screen when its picture went away meanwhile).
    const auto broken = pictures_ / "new\nline.bmp";
    if (rig_->ReadsPrivateFolder()) {
        WriteWholeFile(broken, BmpBytes(Blocks({{0x0000FF}}, 8)));
        ASSERT_TRUE(applier->ApplyWallpaper(PathToText(broken), 2));
        EXPECT_NE(rig_->ObserveChangeFrom(second), second);
    }

    ui_.QueueAnswer(answer::Yes);
    applier->RestoreOldWallpaper(record, true, nullptr);
    EXPECT_EQ(ui_.BoxTexts(), std::vector<WString>{u"Do you want to restore your old wallpaper's settings."});
    EXPECT_EQ(rig_->ObserveEqual(before), before);
    fs::remove(broken);

    applier->DeleteSavedCopy(record);
    // Nothing of ours is left beside the user's pictures or in our folder.
    EXPECT_EQ(Names(pictures_), picturesBefore);
    for (const char* gone : {"wallpaper-snapshot", "saved", "shown-picture-a.png", "shown-picture-b.png"}) {
        EXPECT_FALSE(fs::exists(state_ / "zarvo-desktop" / gone)) << gone;
    }
}

// Whether the desktop reads the file itself or the program decodes it, a WebP
// picture and a photo stored on its side both show, and the old wallpaper
// comes back with no copy of ours left behind.
TEST_P(DesktopSnapshotTest, AWebpPictureAndAPhotoOnItsSideShowOnEveryDesktop) {
    if (!rig_->ReadsUprightCopies()) {
        GTEST_SKIP() << "the desktop runs as another user and cannot read the upright copies in our private folder";
    }
    rig_->PutUserState(pictures_);
    const std::string before = rig_->Observe();
    auto desktop = CreateDesktop();
    auto applier = Applier(*desktop);
    OldWallpaperRecord record;
    applier->SaveOldWallpaper(record);
    record.WallpaperRestored = false;

    const auto webp = pictures_ / "c.webp";
    const auto photo = pictures_ / "d.jpg";
    const Picture upright = Blocks({{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}}, 8);
    WriteWholeFile(webp, WebpBytes(upright, false));
    WriteWholeFile(photo, test::WithExif(JpegBytes(StoredOnItsSide(upright, 6)), test::OrientationTiff(6)));
    ASSERT_TRUE(applier->ApplyWallpaper(PathToText(webp), 2));
    const std::string first = rig_->ObserveChangeFrom(before);
    EXPECT_NE(first, before);
    ASSERT_TRUE(applier->ApplyWallpaper(PathToText(photo), 4));
    EXPECT_NE(rig_->ObserveChangeFrom(first), first);
    EXPECT_TRUE(ui_.BoxTexts().empty());

    ui_.QueueAnswer(answer::Yes);
    applier->RestoreOldWallpaper(record, true, nullptr);
    EXPECT_EQ(rig_->ObserveEqual(before), before);
    for (const char* gone : {"shown-picture-a.png", "shown-picture-b.png"}) {
        EXPECT_FALSE(fs::exists(state_ / "zarvo-desktop" / gone)) << gone;
    }
}

TEST_P(DesktopSnapshotTest, AfterAKillTheNextStartStillRestoresTheUsersWallpaper) {
    rig_->PutUserState(pictures_);
    const std::string before = rig_->Observe();
    {
        ChildProcess killed({std::string(ZARVO_TOOLS_DIR) + "/wallpaper_start", a_.native()});
        ASSERT_EQ(killed.ReadLine(), "ready");
        killed.End(SIGKILL);
    }
    if (rig_->PictureOutlivesTheProgram()) {
        ASSERT_NE(rig_->ObserveChangeFrom(before), before);
    }

    auto desktop = CreateDesktop();
    auto applier = Applier(*desktop);
    OldWallpaperRecord record;
    applier->SaveOldWallpaper(record);
    ASSERT_TRUE(applier->ApplyWallpaper(PathToText(b_), 0));
    applier->RestoreOldWallpaper(record, false, nullptr);
    EXPECT_TRUE(ui_.Boxes().empty());
    EXPECT_EQ(rig_->ObserveEqual(before), before);
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopSnapshotTest, ::testing::ValuesIn(kRigs),
                         [](const auto& rigInfo) { return std::string(rigInfo.param.name); });

// On a fresh profile xfdesktop has written no property yet; the first change
// must still reach the screen.
TEST(XfceFreshProfile, TheFirstChangeReachesTheScreen) {
    if (!Installed("xfdesktop")) {
        GTEST_SKIP() << "xfdesktop is not installed";
    }
    TempDir dir;
    ScopedEnv env;
    UsePrivateSession(dir.path(), dir.path(), env);
    XfceRig rig;
    const std::string why = rig.Start(env);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    ChildProcess xfdesktop({"xfdesktop", "--disable-wm-check"});
    // xfdesktop finds its workspace without settings and writes three of its
    // own, one after the other, the picture last. Once all three are there it
    // is done with them, and they are taken away: the channel is as a new
    // user's. Taken away earlier, a later one of the three would come back.
    const auto startUpWritten = [] {
        const std::string listed = Output({"xfconf-query", "-c", kXfceChannel, "-l"});
        for (const char* leaf : {"/color-style\n", "/image-style\n", "/last-image\n"}) {
            if (listed.find(leaf) == std::string::npos) {
                return false;
            }
        }
        return true;
    };
    bool written = false;
    // A generous bound, never a pace.
    for (int tries = 0; tries < 300 && !(written = startUpWritten()); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(written) << "xfdesktop wrote no settings of its own: "
                         << Output({"xfconf-query", "-c", kXfceChannel, "-l"});
    ASSERT_TRUE(ProcessRunner::Run({"xfconf-query", "-c", kXfceChannel, "-p", "/backdrop", "-r", "-R"}).Succeeded());
    ASSERT_EQ(Output({"xfconf-query", "-c", kXfceChannel, "-l"}), "");
    const auto red = dir.path() / "red.bmp";
    WriteWholeFile(red, BmpBytes(Blocks({{0xFF0000}}, 16)));
    auto desktop = CreateDesktop();
    ASSERT_EQ(desktop->Apply(red, 2), SetOutcome::Set);

    X11TestDisplay x(std::getenv("DISPLAY"));
    bool shown = false;
    int restarts = 0;
    // xfdesktop draws when it has read the change; a generous bound, never a pace.
    for (int tries = 0; tries < 300 && !shown; ++tries) {
        // xfdesktop 4.18 now and then frees a picture loader it is still
        // using when backdrops change while it loads one, and aborts. What is
        // tested is that it reads what was written: a new xfdesktop reads the
        // same properties.
        if (xfdesktop.HasEnded() && restarts < 2) {
            ++restarts;
            ASSERT_TRUE(xfdesktop.Start({"xfdesktop", "--disable-wm-check"}));
        }
        int width = 0;
        int height = 0;
        const auto pixels = x.RootPixels(&width, &height);
        shown = !pixels.empty() && pixels[static_cast<size_t>(height / 2 * width + width / 2)] == 0xFF0000 &&
                pixels[0] == 0xFF0000;
        if (!shown) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    EXPECT_TRUE(shown);
}

// pcmanfm-qt 1.2 keeps no mode given on its command line (its settings say
// "none" and it centres), so only the hand-over itself is checked on LXQt.
TEST(LxqtDesktop, ThePictureGoesToItsDesktopProgram) {
    TempDir dir;
    ScopedEnv env;
    UsePrivateSession(dir.path(), dir.path(), env);
    PcmanfmRig rig("LXQt", "pcmanfm-qt", "lxqt");
    const std::string why = rig.Start(env);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    const auto red = dir.path() / "red.bmp";
    WriteWholeFile(red, BmpBytes(Blocks({{0xFF0000}}, 16)));
    auto desktop = CreateDesktop();
    bool shown = false;
    // The program takes pictures once it is up; a generous bound, never a pace.
    for (int tries = 0; tries < 100 && !shown; ++tries) {
        desktop->Apply(red, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        shown = rig.Pixel(160, 120) == 0xFF0000;
    }
    EXPECT_TRUE(shown);
}

} // namespace
} // namespace zarvo

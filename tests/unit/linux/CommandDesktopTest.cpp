#include "common/PathText.h"
#include "platform/linux/desktops/DesktopChooser.h"
#include "platform/linux/desktops/FieldList.h"
#include "platform/linux/desktops/FileUri.h"
#include "platform/linux/desktops/GSettingsDesktop.h"
#include "platform/linux/desktops/JsonValue.h"
#include "platform/linux/desktops/ProcessRunner.h"
#include "platform/linux/desktops/SwayDesktop.h"
#include "unit/linux/DesktopTestSupport.h"
#include "unit/linux/PlasmaShellStandIn.h"
#include "unit/linux/PrivateSessionBus.h"
#ifdef ZARVO_HAVE_PLASMA
#include "platform/linux/desktops/plasma/PlasmaDesktop.h"
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gio/gio.h>
#include <map>
#include <thread>

namespace zarvo {
namespace {

using namespace desktoptest;
using Calls = std::vector<std::vector<std::string>>;

// Gives each test its own temporary folder and a picture whose name holds single and double
// quotes, a command substitution and a percent sign. Any back end that hands the path to a shell
// or a format string unquoted shows it here.
class CommandDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        picture_ = dir_.path() / "my 'pic' \"$(touch x)\" 100%.jpg";
        WriteWholeFile(picture_, "x");
    }
    TempDir dir_;
    std::filesystem::path picture_;
};

// What "gsettings get" prints for a string.
std::string Printed(const std::string& text) {
    // g_variant_ref_sink takes over the floating reference, so the single unref below frees the
    // value. Printing gives the quoted form, and the added newline matches the one gsettings ends
    // its output with.
    GVariant* value = g_variant_ref_sink(g_variant_new_string(text.c_str()));
    gchar* printed = g_variant_print(value, TRUE);
    std::string out = std::string(printed) + "\n";
    g_free(printed);
    g_variant_unref(value);
    return out;
}

// The output is returned raw, newline included, so it is compared against Printed and against
// literals such as "'stretched'\n".
std::string Get(const std::string& schema, const std::string& key) {
    return ProcessRunner::Run({"gsettings", "get", schema, key}).output;
}

// Why the GNOME family's store cannot be reached here; empty when it can.
std::string DconfMissing() {
    // All three are needed: dbus-daemon for the private bus, gsettings to read keys back, and
    // dconf-service, looked for at one fixed path, to be started on the bus and store the writes.
    if (!PrivateSessionBus::Available() || !ProcessRunner::Run({"gsettings", "--version"}).Succeeded() ||
        !std::filesystem::exists("/usr/libexec/dconf-service")) {
        return "dbus-daemon, gsettings or dconf-service is not installed";
    }
    return "";
}

TEST_F(CommandDesktopTest, TheGnomeFamilyWritesItsOwnSchemasInDconf) {
    if (const std::string why = DconfMissing(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    // XDG_CONFIG_HOME moves dconf's user database into the temporary folder, and with
    // GSETTINGS_BACKEND unset GSettings picks its default back end. ScopedEnv puts all three
    // variables back when the test ends.
    ScopedEnv env;
    env.Set("XDG_CONFIG_HOME", (dir_.path() / "config").native());
    env.Unset("GSETTINGS_BACKEND");
    env.Unset("DBUS_SESSION_BUS_ADDRESS");
    // The bus exports its own DBUS_SESSION_BUS_ADDRESS when it is built, so it has to come after
    // the unset above; gsettings and the back end both find it there.
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().empty());
    const std::string uri = Printed(FileUri::FromPath(picture_.native()));
    struct Case {
        GSettingsDesktop::Flavor flavor;
        int position;
        std::string schema;
        std::vector<std::pair<std::string, std::string>> printed;
    };
    // Each flavor writes its own schema. GNOME sets both the light and the dark URI, and MATE
    // stores a plain filename rather than a URI. The position chooses picture-options: 2 gives
    // stretched, 4 zoom and 9 centered.
    const Case cases[] = {
        {GSettingsDesktop::Flavor::Gnome,
         2,
         "org.gnome.desktop.background",
         {{"picture-uri", uri}, {"picture-uri-dark", uri}, {"picture-options", "'stretched'\n"}}},
        {GSettingsDesktop::Flavor::Cinnamon,
         4,
         "org.cinnamon.desktop.background",
         {{"picture-uri", uri}, {"picture-options", "'zoom'\n"}}},
        {GSettingsDesktop::Flavor::Mate,
         9,
         "org.mate.background",
         {{"picture-filename", Printed(picture_.native())}, {"picture-options", "'centered'\n"}}},
    };
    for (const auto& c : cases) {
        GSettingsDesktop desktop(c.flavor);
        ASSERT_EQ(desktop.Apply(picture_, c.position), SetOutcome::Set) << c.schema;
        for (const auto& [key, printed] : c.printed) {
            EXPECT_EQ(Get(c.schema, key), printed) << c.schema << " " << key;
        }
        WString path;
        std::uint32_t style = 99;
        ASSERT_TRUE(desktop.GetWallpaper(&path, &style)) << c.schema;
        EXPECT_EQ(path, PathToText(picture_));
        // The style read back equals the position only below 5, so the MATE case, written with 9,
        // reads back 0.
        EXPECT_EQ(style, static_cast<std::uint32_t>(c.position < 5 ? c.position : 0));
    }
    // A name that is not UTF-8 has no GSettings string: refused, and nothing changes.
    const auto before = Get("org.mate.background", "picture-filename");
    // The key was read just before, so an unchanged value shows that the refused write touched
    // nothing.
    EXPECT_EQ(GSettingsDesktop(GSettingsDesktop::Flavor::Mate).Apply(dir_.path() / "\xff.jpg", 0), SetOutcome::Refused);
    EXPECT_EQ(Get("org.mate.background", "picture-filename"), before);
}

// A session bus that starts no service, as one where dconf is not installed:
// the policy of the standard session bus, and no service folder.
class BareSessionBus {
public:
    // Writes a session bus configuration that listens on a socket in the given folder,
    // authenticates with EXTERNAL, and lets anyone send to or own any name. It names no service
    // folder, so nothing can be activated on the bus.
    explicit BareSessionBus(const std::filesystem::path& folder) {
        const auto config = folder / "bare-bus.conf";
        WriteWholeFile(config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
                               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                               "<busconfig><type>session</type><listen>unix:dir=" +
                                   folder.native() +
                                   "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                   "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                   "<allow own=\"*\"/></policy></busconfig>");
        // Parsed as for the private bus: the address on the first line, the pid on the second. On
        // any failure address_ stays empty, which the test checks, and pid_ stays -1, so nothing
        // is killed.
        const auto started = ProcessRunner::Run(
            {"dbus-daemon", "--config-file=" + config.native(), "--fork", "--print-address=1", "--print-pid=1"});
        const auto newline = started.output.find('\n');
        if (started.Succeeded() && newline != std::string::npos) {
            address_ = started.output.substr(0, newline);
            pid_ = static_cast<pid_t>(std::atoi(started.output.c_str() + newline + 1));
        }
    }
    ~BareSessionBus() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
        }
    }
    // Unlike PrivateSessionBus, this bus exports nothing; the test sets DBUS_SESSION_BUS_ADDRESS
    // itself.
    const std::string& address() const { return address_; }

private:
    std::string address_;
    pid_t pid_ = -1;
};

// The settings are kept by dconf behind the session bus: with no bus, or no
// dconf service on it, a change is reported as not made, at once. Each case
// is a test of its own: GIO and dconf keep the bus they found for the process.
class StoreOutOfReach : public CommandDesktopTest, public ::testing::WithParamInterface<bool> {};

// The parameter chooses the bus. True starts a bare bus with no dconf on it; false points the
// address at a socket path in the temporary folder that nothing ever creates.
TEST_P(StoreOutOfReach, IsAnErrorNotACrashOrAHang) {
    if (!PrivateSessionBus::Available()) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    ScopedEnv env;
    env.Set("XDG_CONFIG_HOME", (dir_.path() / "config").native());
    env.Unset("GSETTINGS_BACKEND");
    env.Unset("DISPLAY");
    std::unique_ptr<BareSessionBus> bare;
    if (GetParam()) {
        bare = std::make_unique<BareSessionBus>(dir_.path());
        ASSERT_FALSE(bare->address().empty());
        env.Set("DBUS_SESSION_BUS_ADDRESS", bare->address());
    } else {
        env.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir_.path() / "no-bus").native());
    }
    GSettingsDesktop desktop(GSettingsDesktop::Flavor::Gnome);
    EXPECT_EQ(desktop.Apply(picture_, 0), SetOutcome::Refused);
    // Put is given one key and value joined by FieldList::Join, and it must fail the same way
    // Apply does.
    EXPECT_FALSE(desktop.Put(FieldList::Join({"picture-uri", "'file:///x.jpg'"}), {}));
    // What dconf holds can still be read.
    EXPECT_TRUE(desktop.Capture({}));
}

// Names the two instances after the case each parameter makes, so a failing run says which one it
// was.
INSTANTIATE_TEST_SUITE_P(GnomeFamily, StoreOutOfReach, ::testing::Bool(),
                         [](const auto& bus) { return bus.param ? "NoDconfService" : "NoSessionBus"; });

#ifdef ZARVO_HAVE_PLASMA
TEST_F(CommandDesktopTest, PlasmaScriptCarriesThePathAsAStringLiteral) {
    if (const std::string why = PlasmaShellStandIn::Missing(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    ScopedEnv env;
    env.Unset("DBUS_SESSION_BUS_ADDRESS");
    const auto desktops = dir_.path() / "desktops.json";
    // One desktop on the colour plugin: a successful Apply must switch it to org.kde.image.
    WriteWholeFile(desktops, R"([{"id": 1, "wallpaperPlugin": "org.kde.color", "config": {}}])");
    PlasmaShellStandIn shell(desktops);
    ASSERT_TRUE(shell.Started());
    // Quotes, a backslash and a line separator stay inside the script's string.
    const auto hostile = dir_.path() / "a\"b'c\\d\"); evil(); (\"\xe2\x80\xa8.jpg";
    WriteWholeFile(hostile, "x");
    for (const auto& picture : {picture_, hostile}) {
        ASSERT_EQ(PlasmaDesktop().Apply(picture, 3), SetOutcome::Set) << picture;
        const std::string kept = ReadWholeFile(desktops);
        // The stored URI is cut at the next double quote, which relies on there being no raw quote
        // inside it. FileUri::ToPath must then give back the path exactly, the hostile bytes
        // included.
        const auto image = kept.find("\"Image\": \"file://");
        ASSERT_NE(image, std::string::npos) << kept;
        const auto start = image + std::string("\"Image\": \"").size();
        EXPECT_EQ(FileUri::ToPath(kept.substr(start, kept.find('"', start) - start)), picture.native()) << kept;
        // Position 3 is stored as FillMode 1 and read back as 3.
        EXPECT_NE(kept.find("\"FillMode\": 1"), std::string::npos) << kept;
        EXPECT_NE(kept.find("\"wallpaperPlugin\": \"org.kde.image\""), std::string::npos) << kept;

        WString path;
        std::uint32_t style = 0;
        ASSERT_TRUE(PlasmaDesktop().GetWallpaper(&path, &style));
        EXPECT_EQ(path, PathToText(picture));
        EXPECT_EQ(style, 3u);
    }

    // The shell's script engine fails: a refusal, not a missing desktop.
    WriteWholeFile(desktops, "not JSON");
    EXPECT_EQ(PlasmaDesktop().Apply(picture_, 0), SetOutcome::Refused);

    // No shell on the bus: not a Plasma session at all. The bus lets the
    // name go once it has seen the shell leave; a generous bound, never a pace.
    shell.StopShell();
    SetOutcome outcome = SetOutcome::Set;
    // At most 100 tries 50 ms apart, about five seconds; the loop stops at the first NoDesktop.
    for (int tries = 0; tries < 100 && (outcome = PlasmaDesktop().Apply(picture_, 0)) != SetOutcome::NoDesktop;
         ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(outcome, SetOutcome::NoDesktop);
}
#endif

TEST_F(CommandDesktopTest, SwayQuotesPathsAndTakesALinkForTheRest) {
    StandInPrograms tools(dir_.path() / "tools", {"swaymsg"});
    // A home with a space, as "/home/Jo Smith" has.
    const auto links = dir_.path() / "Jo Smith" / "state";
    // The link folder sits below a name with a space, which must survive the quoting as well.
    SwayDesktop sway(WallpaperStateFile(links / "wallpaper-state"), links);
    const auto spaced = dir_.path() / "a b #1 ~x.jpg";
    WriteWholeFile(spaced, "y");
    ASSERT_TRUE(sway.SetWallpaper(spaced, 2));
    ASSERT_TRUE(sway.SetWallpaper(picture_, 4));
    const auto link = links / "sway-wallpaper.jpg";
    // A path sway can take is passed as itself, in single quotes inside double quotes. The
    // fixture's picture, whose name holds quotes, is passed as the link in the state folder
    // instead. Position 2 gives stretch and 4 gives fill.
    EXPECT_EQ(tools.Calls(), (Calls{{"swaymsg", "output", "*", "bg", "\"'" + spaced.native() + "'\"", "stretch"},
                                    {"swaymsg", "output", "*", "bg", "\"'" + link.native() + "'\"", "fill"}}));
    EXPECT_EQ(std::filesystem::read_symlink(link), picture_);
    // No file x appeared, so the $(touch x) in the picture's name never reached a shell.
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "x"));
    WString path;
    std::uint32_t style = 0;
    ASSERT_TRUE(sway.GetWallpaper(&path, &style));
    EXPECT_EQ(path, PathToText(picture_));
    EXPECT_EQ(style, 4u);
}

// Each output by its name, a mirror as the output it mirrors, an inactive
// one not at all; each picture that needs a link gets one of its own.
TEST_F(CommandDesktopTest, SwayGivesEachOutputItsPictureAndEachPictureItsLink) {
    // This answer is given to calls that carry -r. Sizes also appear in modes, deco_rect and the
    // nested nodes, and the make holds escapes, so only each output's own rect may be taken.
    StandInPrograms tools(dir_.path() / "tools", {"swaymsg"});
    // As get_outputs answers: the modes and the other rectangles carry sizes too.
    tools.Reply("swaymsg", "-r", R"([
 {"id": 4, "name": "DP-2", "active": true, "modes": [{"width": 800, "height": 600, "refresh": 60000}],
  "deco_rect": {"x": 0, "y": 0, "width": 0, "height": 0},
  "rect": {"x": 1920, "y": 0, "width": 1080, "height": 1920}, "make": "Ma\"ke \u00e9\ud83d\ude00", "scale": 1.0},
 {"id": 3, "name": "eDP-1", "active": true, "marks": [], "nodes": [{"rect": {"x": 5, "y": 5, "width": 9, "height": 9}}],
  "rect": {"x": 0, "y": 0, "width": 1920, "height": 1080}},
 {"id": 5, "name": "HDMI-A-1", "active": true, "rect": {"x": 0, "y": 0, "width": 1920, "height": 1080}},
 {"id": 6, "name": "DP-3", "active": false, "rect": {"x": 0, "y": 0, "width": 0, "height": 0}}
])");
    const auto links = dir_.path() / "state";
    SwayDesktop sway(WallpaperStateFile(links / "wallpaper-state"), links);
    // DP-3 is inactive and left out. HDMI-A-1 shares eDP-1's rectangle and counts as its mirror.
    // eDP-1 is listed first, though DP-2 comes first in the answer.
    EXPECT_EQ(sway.Screens(), (std::vector<ScreenArea>{{0, 0, 1920, 1080, "eDP-1"}, {1920, 0, 1080, 1920, "DP-2"}}));

    const auto other = dir_.path() / "other 'pic'.png";
    WriteWholeFile(other, "z");
    // Two pictures over two screens at position 3, which is fit. Each picture gets a link of its
    // own; the second link is named with -2 and keeps its own extension.
    ASSERT_EQ(sway.ApplyEach({picture_, other}, 3), SetOutcome::Set);
    const std::string first = "\"'" + (links / "sway-wallpaper.jpg").native() + "'\"";
    const std::string second = "\"'" + (links / "sway-wallpaper-2.png").native() + "'\"";
    const std::vector<std::string> outputs = {"swaymsg", "-t", "get_outputs", "-r"};
    // The outputs are asked for twice. Then the first picture goes to every output as a default,
    // the second to DP-2 and the first to eDP-1, and the mirror HDMI-A-1 gets what eDP-1 gets.
    EXPECT_EQ(tools.Calls(), (Calls{outputs,
                                    outputs,
                                    {"swaymsg", "output", "*", "bg", first, "fit"},
                                    {"swaymsg", "output", "\"DP-2\"", "bg", second, "fit"},
                                    {"swaymsg", "output", "\"eDP-1\"", "bg", first, "fit"},
                                    {"swaymsg", "output", "\"HDMI-A-1\"", "bg", first, "fit"}}));
    EXPECT_EQ(std::filesystem::read_symlink(links / "sway-wallpaper.jpg"), picture_);
    EXPECT_EQ(std::filesystem::read_symlink(links / "sway-wallpaper-2.png"), other);
    WString path;
    std::uint32_t style = 0;
    // GetWallpaper reports the first picture and the position it was applied with.
    ASSERT_TRUE(sway.GetWallpaper(&path, &style));
    EXPECT_EQ(path, PathToText(picture_));
    EXPECT_EQ(style, 3u);
}

// The commented line is skipped, $wall is kept unexpanded, and an output name keeps its quotes.
// The long form "background" counts as bg, and the bg line inside a block is found too. Each
// result keeps everything after the keyword.
TEST(SwayConfiguration, BackgroundsAreFoundAsWritten) {
    const std::string config = "# output * bg /commented.png fill\n"
                               "set $wall /usr/share/w.png\n"
                               "output * bg $wall fill\n"
                               "output \"HDMI-A-1\" resolution 1920x1080 background '/a b/c.jpg' center #000000\n"
                               "output DP-2 {\n"
                               "    mode 800x600\n"
                               "    bg #336699 solid_color\n"
                               "}\n"
                               "bindsym $mod+Return exec foot\n";
    EXPECT_EQ(SwayDesktop::Backgrounds(config),
              (std::vector<std::pair<std::string, std::string>>{{"*", "$wall fill"},
                                                                {"\"HDMI-A-1\"", "'/a b/c.jpg' center #000000"},
                                                                {"DP-2", "#336699 solid_color"}}));
    // A path with a single or double quote, a backslash, a dollar sign or a newline cannot be
    // written as an argument, and neither can a relative path; the sway tests above show such a
    // picture passed through a link instead.
    for (const char* unwritable : {"/a'b.jpg", "/a\"b.jpg", "/a\\b.jpg", "/$HOME.jpg", "/a\nb.jpg", "relative.jpg"}) {
        EXPECT_FALSE(SwayDesktop::CommandArgument(unwritable)) << unwritable;
    }
}

TEST(JsonValueTest, FieldsAreFoundAtTheirOwnDepthAndStringsComeBackUnescaped) {
    // The key c appears twice at the top and once nested. Find looks only at its own object's
    // fields and gives the first of them, "top".
    const auto nested = JsonValue::Parse(R"( {"a": {"c": [1, {"c": "deep"}]}, "c" : "top", "c": "second"} )");
    ASSERT_TRUE(nested);
    ASSERT_NE(nested->Find("c"), nullptr);
    EXPECT_EQ(nested->Find("c")->Text(), "top");
    EXPECT_EQ(nested->Find("a")->Find("c")->Items().at(1).Find("c")->Text(), "deep");
    EXPECT_EQ(nested->Find("missing"), nullptr);

    // Each string as written in JSON, next to the UTF-8 text it must parse to.
    const struct {
        const char* json;
        std::string text;
    } strings[] = {
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("caf\u00e9 \ud83d\ude00")", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
        // Half a surrogate pair is no character.
        {R"("\ud83dx\ude00")", "\xef\xbf\xbdx\xef\xbf\xbd"},
        {"\"as is \xc3\xa9\"", "as is \xc3\xa9"},
    };
    for (const auto& c : strings) {
        const auto value = JsonValue::Parse(c.json);
        ASSERT_TRUE(value) << c.json;
        EXPECT_EQ(value->kind(), JsonValue::Kind::String) << c.json;
        EXPECT_EQ(value->Text(), c.text) << c.json;
    }

    // AsInt takes only whole values in int range. 1.0 and 1e3 count and 1.5 does not, 99999999999
    // is too large for an int, and a string or a boolean gives nothing.
    const struct {
        const char* json;
        std::optional<int> number;
    } numbers[] = {{"640", 640},
                   {"-20", -20},
                   {"1.0", 1},
                   {"1e3", 1000},
                   {"1.5", std::nullopt},
                   {"99999999999", std::nullopt},
                   {"\"7\"", std::nullopt},
                   {"true", std::nullopt}};
    for (const auto& c : numbers) {
        const auto value = JsonValue::Parse(c.json);
        ASSERT_TRUE(value) << c.json;
        EXPECT_EQ(value->AsInt(), c.number) << c.json;
    }

    // Cut short, made up, or deeper than any answer: nothing, and no crash.
    for (const std::string& bad : std::vector<std::string>{
             R"({"a": 1,})", "[1 2]", R"("open)", R"({"a" 1})", "01", "1.", "-", "[] []", "\"\x01\"", R"("\x")",
             R"("\u12")", "tru", "", std::string(100000, '['), std::string(100000, '{')}) {
        // The cases cover a trailing comma, missing separators, an unclosed string, the number
        // forms 01, 1. and -, two values in a row, a raw control byte, bad or short escapes, a cut
        // literal and empty input.
        EXPECT_FALSE(JsonValue::Parse(bad)) << bad.substr(0, 20);
    }
}

// Each case is an environment given through a lookup function instead of the process's own.
TEST(DesktopChooser, PicksTheBackEndOfTheSession) {
    struct Case {
        std::map<std::string, std::string> env;
        DesktopKind kind;
    };
    // XDG_CURRENT_DESKTOP may be a colon list in which GNOME is found, and DESKTOP_SESSION is read
    // as well: plasma there wins over an i3 that is not known. SWAYSOCK alone means sway. An
    // unknown desktop with only DISPLAY falls to the X root window, and with a WAYLAND_DISPLAY,
    // even beside DISPLAY, to the layer shell.
    const Case cases[] = {
        {{{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}, {"DISPLAY", ":0"}}, DesktopKind::Gnome},
        {{{"XDG_CURRENT_DESKTOP", "Budgie:GNOME"}}, DesktopKind::Gnome},
        {{{"XDG_CURRENT_DESKTOP", "X-Cinnamon"}}, DesktopKind::Cinnamon},
        {{{"XDG_CURRENT_DESKTOP", "MATE"}}, DesktopKind::Mate},
        {{{"XDG_CURRENT_DESKTOP", "KDE"}, {"WAYLAND_DISPLAY", "wayland-0"}}, DesktopKind::Plasma},
        {{{"XDG_CURRENT_DESKTOP", "XFCE"}}, DesktopKind::Xfce},
        {{{"XDG_CURRENT_DESKTOP", "sway"}}, DesktopKind::Sway},
        {{{"XDG_CURRENT_DESKTOP", "LXQt"}, {"DISPLAY", ":0"}}, DesktopKind::Lxqt},
        {{{"DESKTOP_SESSION", "LXDE"}}, DesktopKind::Lxde},
        {{{"DESKTOP_SESSION", "xfce"}}, DesktopKind::Xfce},
        {{{"XDG_CURRENT_DESKTOP", "i3"}, {"DESKTOP_SESSION", "plasma"}}, DesktopKind::Plasma},
        {{{"SWAYSOCK", "/run/user/1/sway.sock"}, {"WAYLAND_DISPLAY", "wayland-1"}}, DesktopKind::Sway},
        {{{"XDG_CURRENT_DESKTOP", "i3"}, {"DISPLAY", ":1"}}, DesktopKind::X11Root},
        {{{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-0"}}, DesktopKind::LayerShell},
        {{{"XDG_CURRENT_DESKTOP", "Hyprland"}, {"WAYLAND_DISPLAY", "wayland-1"}}, DesktopKind::LayerShell},
        {{}, DesktopKind::None},
    };
    for (const auto& c : cases) {
        const auto lookup = [&](const char* name) -> const char* {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(DesktopChooser::Choose(lookup), c.kind) << c.env.size() << " " << c.env.begin()->second;
    }
}

// A desktop's tool that never ends, or closes its output and goes on, is
// killed at the deadline and counts as failed, with what it wrote kept; one
// that ends in time is untouched.
TEST(ProcessRunnerTest, AToolThatHangsIsEndedAtTheDeadline) {
    using namespace std::chrono_literals;
    // Each runs with a 300 ms deadline. The first script keeps its output open and sleeps, and the
    // second closes its output before sleeping, so end of file alone cannot show that it ended.
    // The third ends at once. All three must have kept "partial\n".
    const struct {
        const char* script;
        bool succeeds;
    } cases[] = {
        {"echo partial; exec sleep 60", false},
        {"echo partial; exec >&-; exec sleep 60", false},
        {"echo partial", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const auto start = std::chrono::steady_clock::now();
        const auto result = ProcessRunner::Run({"sh", "-c", c.script}, 300ms);
        // 30 s is far above the 300 ms deadline and below the 60 s sleep, so only a wait for the
        // tool to end by itself crosses it.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << "it waited for the tool to end by itself";
        EXPECT_TRUE(result.started);
        EXPECT_EQ(result.Succeeded(), c.succeeds);
        EXPECT_EQ(result.output, "partial\n");
    }
}

TEST(DesktopText, FileUrisEscapeAndComeBack) {
    // A plain path, one with characters a URI reserves, and one with UTF-8 text and with bytes
    // that are not UTF-8.
    const std::string paths[] = {"/plain/a.jpg", "/with space/#hash?q%.jpg", "/caf\xc3\xa9/\xff\xfe.bmp"};
    for (const auto& path : paths) {
        const std::string uri = FileUri::FromPath(path);
        // None of the space, #, ?, the first byte of é or 0xff may stay raw in the URI.
        EXPECT_EQ(uri.find_first_of(" #?\xc3\xff"), std::string::npos) << uri;
        EXPECT_EQ(FileUri::ToPath(uri), path);
    }
    EXPECT_EQ(FileUri::FromPath("/a b/c.jpg"), "file:///a%20b/c.jpg");
    // A localhost host is accepted, and %2F decodes to a slash inside the path.
    EXPECT_EQ(FileUri::ToPath("file://localhost/x%2Fy"), "/x/y");
    // Other schemes, other hosts, a cut or non-hex escape, and a bare path are all refused.
    for (const char* bad : {"http://host/a", "file://other/a", "file:///a%2", "file:///a%zz", "/plain"}) {
        EXPECT_FALSE(FileUri::ToPath(bad)) << bad;
    }
}

} // namespace
} // namespace zarvo

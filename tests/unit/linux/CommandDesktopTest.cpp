#include "common/PathText.h"
#include "platform/linux/DesktopChooser.h"
#include "platform/linux/FileUri.h"
#include "platform/linux/GSettingsDesktop.h"
#include "platform/linux/GVariantText.h"
#include "platform/linux/JsString.h"
#include "platform/linux/PlasmaDesktop.h"
#include "platform/linux/SwayDesktop.h"
#include "unit/linux/DesktopTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace zarvo {
namespace {

using namespace desktoptest;
using Calls = std::vector<std::vector<std::string>>;

class CommandDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        picture_ = dir_.path() / "my 'pic' \"$(touch x)\" 100%.jpg";
        WriteWholeFile(picture_, "x");
    }
    TempDir dir_;
    std::filesystem::path picture_;
};

TEST_F(CommandDesktopTest, CinnamonAndMateWriteTheirOwnSchemas) {
    StandInPrograms tools(dir_.path() / "tools", {"gsettings"});
    const std::string uri = GVariantText::Quote(FileUri::FromPath(picture_.native()));
    ASSERT_TRUE(GSettingsDesktop(GSettingsDesktop::Flavor::Cinnamon).SetWallpaper(picture_, 4));
    ASSERT_TRUE(GSettingsDesktop(GSettingsDesktop::Flavor::Mate).SetWallpaper(picture_, 9));
    EXPECT_EQ(
        tools.Calls(),
        (Calls{{"gsettings", "set", "org.cinnamon.desktop.background", "picture-uri", uri},
               {"gsettings", "set", "org.cinnamon.desktop.background", "picture-options", "'zoom'"},
               {"gsettings", "set", "org.mate.background", "picture-filename", GVariantText::Quote(picture_.native())},
               {"gsettings", "set", "org.mate.background", "picture-options", "'centered'"}}));
}

TEST_F(CommandDesktopTest, PlasmaScriptCarriesThePathAsAStringLiteral) {
    StandInPrograms tools(dir_.path() / "tools", {"dbus-send"});
    ASSERT_TRUE(PlasmaDesktop().SetWallpaper(picture_, 3));
    const Calls calls = tools.Calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].size(), 8u);
    EXPECT_EQ(calls[0][6], "org.kde.PlasmaShell.evaluateScript");
    const std::string& script = calls[0][7];
    EXPECT_NE(script.find("var image = " + JsString::Quote(FileUri::FromPath(picture_.native())) + ";"),
              std::string::npos);
    EXPECT_NE(script.find("var fillMode = 1;"), std::string::npos);

    tools.Reply("dbus-send", "", "   2\n" + FileUri::FromPath(picture_.native()) + "\n");
    WString path;
    std::uint32_t style = 0;
    ASSERT_TRUE(PlasmaDesktop().GetWallpaper(&path, &style));
    EXPECT_EQ(path, PathToText(picture_));
    EXPECT_EQ(style, 4u);

    tools.FailWith(1);
    EXPECT_FALSE(PlasmaDesktop().SetWallpaper(picture_, 0));
}

TEST_F(CommandDesktopTest, SwayQuotesPathsAndTakesALinkForTheRest) {
    StandInPrograms tools(dir_.path() / "tools", {"swaymsg"});
    // A home with a space, as "/home/Jo Smith" has.
    const auto links = dir_.path() / "Jo Smith" / "state";
    SwayDesktop sway(WallpaperStateFile(links / "wallpaper-state"), links);
    const auto spaced = dir_.path() / "a b #1 ~x.jpg";
    WriteWholeFile(spaced, "y");
    ASSERT_TRUE(sway.SetWallpaper(spaced, 2));
    ASSERT_TRUE(sway.SetWallpaper(picture_, 4));
    const auto link = links / "sway-wallpaper.jpg";
    EXPECT_EQ(tools.Calls(), (Calls{{"swaymsg", "output", "*", "bg", "\"'" + spaced.native() + "'\"", "stretch"},
                                    {"swaymsg", "output", "*", "bg", "\"'" + link.native() + "'\"", "fill"}}));
    EXPECT_EQ(std::filesystem::read_symlink(link), picture_);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "x"));
    WString path;
    std::uint32_t style = 0;
    ASSERT_TRUE(sway.GetWallpaper(&path, &style));
    EXPECT_EQ(path, PathToText(picture_));
    EXPECT_EQ(style, 4u);
}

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
    for (const char* unwritable : {"/a'b.jpg", "/a\"b.jpg", "/a\\b.jpg", "/$HOME.jpg", "/a\nb.jpg", "relative.jpg"}) {
        EXPECT_FALSE(SwayDesktop::CommandArgument(unwritable)) << unwritable;
    }
}

TEST(DesktopChooser, PicksTheBackEndOfTheSession) {
    struct Case {
        std::map<std::string, std::string> env;
        DesktopKind kind;
    };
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
        {{{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-0"}}, DesktopKind::None},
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

TEST(DesktopText, FileUrisEscapeAndComeBack) {
    const std::string paths[] = {"/plain/a.jpg", "/with space/#hash?q%.jpg", "/caf\xc3\xa9/\xff\xfe.bmp"};
    for (const auto& path : paths) {
        const std::string uri = FileUri::FromPath(path);
        EXPECT_EQ(uri.find_first_of(" #?\xc3\xff"), std::string::npos) << uri;
        EXPECT_EQ(FileUri::ToPath(uri), path);
    }
    EXPECT_EQ(FileUri::FromPath("/a b/c.jpg"), "file:///a%20b/c.jpg");
    EXPECT_EQ(FileUri::ToPath("file://localhost/x%2Fy"), "/x/y");
    for (const char* bad : {"http://host/a", "file://other/a", "file:///a%2", "file:///a%zz", "/plain"}) {
        EXPECT_FALSE(FileUri::ToPath(bad)) << bad;
    }
}

TEST(DesktopText, GVariantStringsRoundTrip) {
    const std::string texts[] = {"", "plain", "it's", "back\\slash", "line\nbreak\t", "caf\xc3\xa9"};
    for (const auto& text : texts) {
        EXPECT_EQ(GVariantText::Unquote(GVariantText::Quote(text)), text) << text;
    }
    EXPECT_EQ(GVariantText::Quote("it's"), "'it\\'s'");
    EXPECT_EQ(GVariantText::Unquote("  \"it's\"\n"), "it's");
    EXPECT_EQ(GVariantText::Unquote("'\\u00e9'"), "\xc3\xa9");
    for (const char* bad : {"", "'", "'open", "'a'b'", "plain", "'bad\\u12'"}) {
        EXPECT_FALSE(GVariantText::Unquote(bad)) << bad;
    }
}

TEST(DesktopText, JavaScriptLiteralsCannotBreakOut) {
    EXPECT_EQ(JsString::Quote("a\"b'c\\d"), "\"a\\u0022b\\u0027c\\u005cd\"");
    EXPECT_EQ(JsString::Quote("x\ny\xe2\x80\xa8"), "\"x\\u000ay\\u2028\"");
    EXPECT_EQ(JsString::Quote("\xf0\x9f\x98\x80"), "\"\\ud83d\\ude00\"");
    EXPECT_EQ(JsString::Quote("\xff"), "\"\\ufffd\"");
    const std::string quoted = JsString::Quote("\"); evil(); (\"");
    EXPECT_EQ(quoted.find('"', 1), quoted.size() - 1);
}

} // namespace
} // namespace zarvo

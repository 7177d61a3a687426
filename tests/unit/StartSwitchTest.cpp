/*
 * Checks that IsStartSwitch accepts only a dash or slash followed by s in either case, with
 * nothing before or after it, and that CommandLineFromArguments joins the arguments into the
 * single UTF-16 line it is given.
 */
#include "app/StartSwitch.h"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

TEST(StartSwitch, OnlyTheWholeSwitchCounts) {
    const std::pair<const char16_t*, bool> cases[] = {
        {u"-S", true},    {u"/S", true},      {u"-s", true}, {u"/s", true}, {u"/s ", false}, {u" /s", false},
        {u"/s x", false}, {u"/start", false}, {u"s", false}, {u"", false},  {u"--s", false},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(IsStartSwitch(line), expected) << ToUtf8(line);
    }
}

TEST(StartSwitch, ArgumentsBecomeOneCommandLine) {
    // The arguments are joined before the check, so an extra argument, or a blank inside one,
    // spoils the switch.
    EXPECT_TRUE(IsStartSwitch(CommandLineFromArguments({"/s"})));
    EXPECT_FALSE(IsStartSwitch(CommandLineFromArguments({"/s", "x"})));
    EXPECT_FALSE(IsStartSwitch(CommandLineFromArguments({"/s "})));
    EXPECT_EQ(CommandLineFromArguments({}), u"");
}

TEST(StartSwitch, ArgumentsAreJoinedByOneBlank) {
    // An empty argument still adds its blank, giving two between "a" and "b", and UTF-8 bytes
    // become UTF-16 characters.
    const std::pair<std::vector<std::string>, const char16_t*> cases[] = {
        {{"/s"}, u"/s"},
        {{"/", "s"}, u"/ s"},
        {{"-", "S"}, u"- S"},
        {{"a", "", "b"}, u"a  b"},
        {{"caf\xC3\xA9", "x y"}, u"caf\u00e9 x y"},
    };
    for (const auto& [arguments, line] : cases) {
        EXPECT_EQ(ToUtf8(CommandLineFromArguments(arguments)), ToUtf8(line));
    }
    EXPECT_FALSE(IsStartSwitch(CommandLineFromArguments({"/", "s"})));
}

} // namespace
} // namespace zarvo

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
    EXPECT_TRUE(IsStartSwitch(CommandLineFromArguments({"/s"})));
    EXPECT_FALSE(IsStartSwitch(CommandLineFromArguments({"/s", "x"})));
    EXPECT_FALSE(IsStartSwitch(CommandLineFromArguments({"/s "})));
    EXPECT_EQ(CommandLineFromArguments({}), u"");
}

} // namespace
} // namespace zarvo

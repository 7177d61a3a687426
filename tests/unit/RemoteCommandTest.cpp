#include "app/RemoteCommand.h"

#include <gtest/gtest.h>

namespace zarvo::test {
namespace {

using Action = ParsedCommandLine::Action;

struct ParseCase {
    std::vector<std::string> arguments;
    Action action;
    RemoteCommand command = RemoteCommand::Show;
    bool json = false;
};

TEST(RemoteCommand, WhichCommandLinesAreCommands) {
    const ParseCase cases[] = {
        // The program starts as it always has.
        {{}, Action::Run},
        {{"-S"}, Action::Run},
        {{"/s"}, Action::Run},
        {{"picture.jpg", "-x"}, Action::Run},
        {{"--"}, Action::Run},
        {{"--next"}, Action::Command, RemoteCommand::Next},
        {{"--PREVIOUS"}, Action::Command, RemoteCommand::Previous},
        {{"--pause"}, Action::Command, RemoteCommand::Pause},
        {{"--resume"}, Action::Command, RemoteCommand::Resume},
        {{"--start"}, Action::Command, RemoteCommand::Start},
        {{"--stop"}, Action::Command, RemoteCommand::Stop},
        {{"--stop", "--restore"}, Action::Command, RemoteCommand::StopRestore},
        {{"--show"}, Action::Command, RemoteCommand::Show},
        {{"--status"}, Action::Command, RemoteCommand::Status},
        {{"--status", "--json"}, Action::Command, RemoteCommand::Status, true},
        {{"--help"}, Action::Help},
        {{"--version"}, Action::Version},
        // Unknown options, and known ones in a combination that means nothing.
        {{"--nxt"}, Action::Usage},
        {{"--stop-restore"}, Action::Usage},
        {{"--restore"}, Action::Usage},
        {{"--json"}, Action::Usage},
        {{"--restore", "--stop"}, Action::Usage},
        {{"--next", "--next"}, Action::Usage},
        {{"--next", "x"}, Action::Usage},
        {{"-S", "--next"}, Action::Usage},
    };
    for (const ParseCase& test : cases) {
        const ParsedCommandLine parsed = ParseCommandLine(test.arguments);
        std::string line;
        for (const auto& argument : test.arguments) {
            line += argument + " ";
        }
        EXPECT_EQ(parsed.action, test.action) << line;
        if (test.action == Action::Command) {
            EXPECT_EQ(parsed.command, test.command) << line;
            EXPECT_EQ(parsed.json, test.json) << line;
        }
    }
    // Windows spells them with a slash too; the start switch stays what it is.
    EXPECT_EQ(ParseCommandLine({"/Next"}, {"--", "/"}).command, RemoteCommand::Next);
    EXPECT_EQ(ParseCommandLine({"/s"}, {"--", "/"}).action, Action::Run);
    EXPECT_EQ(ParseCommandLine({"/nxt"}, {"--", "/"}).action, Action::Run);
}

TEST(RemoteCommand, StatusSurvivesTheWireAndPrintsAsLinesOrJson) {
    StatusReport status;
    status.state = "running";
    status.image = "/pictures/tab\there\nnew line \\ \"quoted\" \xc3\xa9\x01";
    status.remaining = 42;
    status.interval = 300;
    status.count = 2;
    status.position = "stretch";
    status.order = "sequential";

    const std::string wire = EncodeStatus(status);
    EXPECT_EQ(wire.find('\n'), std::string::npos);
    const auto decoded = DecodeStatus(wire);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(StatusLines(*decoded), StatusLines(status));
    EXPECT_EQ(StatusJson(status),
              "{\"state\":\"running\",\"image\":\"/pictures/tab\\u0009here\\u000anew line \\\\ \\\"quoted\\\" "
              "\xc3\xa9\\u0001\",\"remaining\":42,\"interval\":300,\"count\":2,\"position\":\"stretch\","
              "\"order\":\"sequential\"}\n");

    StatusReport stopped;
    stopped.state = "stopped";
    const auto back = DecodeStatus(EncodeStatus(stopped));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->remaining);
    EXPECT_EQ(StatusLines(stopped),
              "state: stopped\nimage: \nremaining: \ninterval: 0\ncount: 0\nposition: \norder: \n");
    EXPECT_EQ(StatusJson(stopped), "{\"state\":\"stopped\",\"image\":null,\"remaining\":null,\"interval\":0,"
                                   "\"count\":0,\"position\":\"\",\"order\":\"\"}\n");

    for (const char* broken : {"", "running\t\t1\t2\t3\tfit", "a\tb\tx\t1\t2\tfit\trandom", "a\\q\tb\t\t1\t2\tc\td"}) {
        EXPECT_FALSE(DecodeStatus(broken)) << broken;
    }
    // Bytes that are not UTF-8 never make the JSON invalid.
    EXPECT_EQ(JsonString("a\xff"), "\"a\xef\xbf\xbd\"");
}

} // namespace
} // namespace zarvo::test

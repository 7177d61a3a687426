/*
 * Tests the remote-command side of the program. ParseCommandLine decides from the arguments
 * whether to run normally, send one RemoteCommand, print help or version, or reject the line as a
 * usage error; a second list of prefixes lets slash-spelled options count as well. A StatusReport
 * goes through EncodeStatus into one wire line and comes back through DecodeStatus. StatusLines
 * prints it as one escaped "name: value" line per field, and StatusJson prints it as a single JSON
 * object. The tests fix the exact printed text, check that a wire round trip keeps every field,
 * and check that malformed wire text decodes to nothing.
 */
#include "app/RemoteCommand.h"

#include <gtest/gtest.h>

namespace zarvo::test {
namespace {

using Action = ParsedCommandLine::Action;

// One row of the parse table. The command and json fields are compared only when action is
// Action::Command, so their defaults matter only in those rows.
struct ParseCase {
    std::vector<std::string> arguments;
    Action action;
    RemoteCommand command = RemoteCommand::Show;
    bool json = false;
};

// Option names match without regard to case, as --PREVIOUS shows. --restore and --json are
// accepted only as the second word after --stop and --status. A repeated or extra word turns a
// command into Action::Usage, while lines with no known option, such as -S or a file name, still
// run.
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
        // The arguments joined with spaces label each failure, so the failing row can be found in
        // the output.
        std::string line;
        for (const auto& argument : test.arguments) {
            line += argument + " ";
        }
        EXPECT_EQ(parsed.action, test.action) << line;
        if (test.action == Action::Command) {
            EXPECT_EQ(parsed.command, test.command) << line;
            // The json flag is only set by --status --json; every other command row expects false.
            EXPECT_EQ(parsed.json, test.json) << line;
        }
    }
    // Windows spells them with a slash too; the start switch stays what it is.
    EXPECT_EQ(ParseCommandLine({"/Next"}, {"--", "/"}).command, RemoteCommand::Next);
    // With "/" added to the prefixes, /Next parses as a command whatever its case. /s stays a
    // plain run, and an unknown slash word such as /nxt also runs instead of becoming a usage
    // error the way --nxt does.
    EXPECT_EQ(ParseCommandLine({"/s"}, {"--", "/"}).action, Action::Run);
    EXPECT_EQ(ParseCommandLine({"/nxt"}, {"--", "/"}).action, Action::Run);
}

// The image name holds a tab, a line feed, a backslash, a quote, bytes above 0x7f and a control
// byte. This exercises both the wire escaping and the JSON escaping on one report.
TEST(RemoteCommand, StatusSurvivesTheWireAndPrintsAsLinesOrJson) {
    StatusReport status;
    status.state = "running";
    status.image = "/pictures/tab\there\nnew line \\ \"quoted\" \xc3\xa9\x01";
    status.remaining = 42;
    status.interval = 300;
    status.count = 2;
    status.position = "stretch";
    status.order = "sequential";
    // Options are name and number pairs. They print after order, in the order given, and become
    // extra JSON members after order.
    status.options = {{"formats", 1}, {"resume", 0}};

    const std::string wire = EncodeStatus(status);
    // The wire form must be a single line: no raw line feed survives encoding, even though the
    // image holds one.
    EXPECT_EQ(wire.find('\n'), std::string::npos);
    const auto decoded = DecodeStatus(wire);
    ASSERT_TRUE(decoded);
    // Comparing the printed lines checks every printed field at once; options are compared
    // separately on the next line.
    EXPECT_EQ(StatusLines(*decoded), StatusLines(status));
    EXPECT_EQ(decoded->options, status.options);
    EXPECT_TRUE(StatusLines(status).ends_with("order: sequential\nformats: 1\nresume: 0\n"));
    EXPECT_EQ(StatusJson(status),
              "{\"state\":\"running\",\"image\":\"/pictures/tab\\u0009here\\u000anew line \\\\ \\\"quoted\\\" "
              "\xc3\xa9\\u0001\",\"remaining\":42,\"interval\":300,\"count\":2,\"position\":\"stretch\","
              "\"order\":\"sequential\",\"formats\":1,\"resume\":0}\n");

    // Each screen's picture, when each has its own; an option-like name stays a name.
    status.screens = {"/pictures/a.jpg", "/pictures/formats=1\tb.jpg"};
    // One screen name contains "=" and a tab, so it looks like an option entry. It must still
    // decode as a screen and leave options unchanged.
    const auto withScreens = DecodeStatus(EncodeStatus(status));
    ASSERT_TRUE(withScreens);
    EXPECT_EQ(withScreens->screens, status.screens);
    EXPECT_EQ(withScreens->options, status.options);
    // Screens print after the options as screen1, screen2 and so on, counted from one. In JSON
    // they form a screens array after the options.
    EXPECT_TRUE(
        StatusLines(status).ends_with("resume: 0\nscreen1: /pictures/a.jpg\nscreen2: /pictures/formats=1\\tb.jpg\n"))
        << StatusLines(status);
    EXPECT_TRUE(StatusJson(status).ends_with(
        "\"resume\":0,\"screens\":[\"/pictures/a.jpg\",\"/pictures/formats=1\\u0009b.jpg\"]}\n"))
        << StatusJson(status);

    // Only state is set here. Remaining has no value, so it round-trips as empty, prints as an
    // empty value in lines and as null in JSON. Image also prints as null in JSON, while position
    // and order print as empty strings.
    StatusReport stopped;
    stopped.state = "stopped";
    const auto back = DecodeStatus(EncodeStatus(stopped));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->remaining);
    EXPECT_EQ(StatusLines(stopped),
              "state: stopped\nimage: \nremaining: \ninterval: 0\ncount: 0\nposition: \norder: \n");
    EXPECT_EQ(StatusJson(stopped), "{\"state\":\"stopped\",\"image\":null,\"remaining\":null,\"interval\":0,"
                                   "\"count\":0,\"position\":\"\",\"order\":\"\"}\n");

    // Each string must fail to decode. The cases are: empty text, a field count that does not fit,
    // a non-number where a number belongs, an unknown escape, and option entries with no "=", no
    // name, or a value that is not a number.
    for (const char* broken :
         {"", "running\t\t1\t2\t3\tfit", "a\tb\tx\t1\t2\tfit\trandom", "a\\q\tb\t\t1\t2\tc\td",
          "a\tb\t\t1\t2\tc\td\tformats", "a\tb\t\t1\t2\tc\td\t=1", "a\tb\t\t1\t2\tc\td\tformats=x"}) {
        EXPECT_FALSE(DecodeStatus(broken)) << broken;
    }
    // Bytes that are not UTF-8 never make the JSON invalid.
    EXPECT_EQ(JsonString("a\xff"), "\"a\xef\xbf\xbd\"");
}

// Whatever a file name holds, the plain status is seven lines, one per field,
// and the escapes tell every byte of the name apart.
TEST(RemoteCommand, PlainStatusIsOneLinePerFieldWhateverTheNamesHold) {
    // The name field labels the case in failure output. The image field is the raw file name, and
    // printed is the escaped text expected after "image: ".
    struct EscapeCase {
        const char* name;
        std::string image;
        std::string printed;
    };
    const EscapeCase cases[] = {
        {"line feed", "x\nstate: stopped\nimage: forged", "x\\nstate: stopped\\nimage: forged"},
        {"carriage return", "a\rstate: stopped", "a\\rstate: stopped"},
        {"tab", "a\tb", "a\\tb"},
        {"backslash", "a\\nb\\", "a\\\\nb\\\\"},
        {"escape", "\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {"other C0", std::string("a\x00\x01\x1f", 4), "a\\x00\\x01\\x1f"},
        {"delete", "a\x7f", "a\\x7f"},
        {"C1 next line and CSI",
         "a\xc2\x85state: \xc2\x9b"
         "2J",
         "a\\u{85}state: \\u{9b}2J"},
        {"line and paragraph separators",
         "a\xe2\x80\xa8"
         "b\xe2\x80\xa9",
         "a\\u{2028}b\\u{2029}"},
        {"bytes that are not UTF-8", "a\x85\xff\xc2", "a\\x85\\xff\\xc2"},
        {"printable non-ASCII kept", "/bilder/\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xe6\x97\xa5 \xf0\x9f\x8c\x84.jpg",
         "/bilder/\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xe6\x97\xa5 \xf0\x9f\x8c\x84.jpg"},
    };
    for (const EscapeCase& test : cases) {
        StatusReport status;
        status.state = "running";
        status.image = test.image;
        status.remaining = 5;
        status.interval = 60;
        status.count = 3;
        // Position and order are escaped too, so a forged line in any field stays inside that
        // field's own line.
        status.position = "fit\nstate: stopped";
        status.order = "random\x1b";
        const std::string lines = StatusLines(status);
        EXPECT_EQ(lines, "state: running\nimage: " + test.printed +
                             "\nremaining: 5\ninterval: 60\ncount: 3\nposition: fit\\nstate: stopped\n"
                             "order: random\\x1b\n")
            << test.name;
        // Nothing a terminal or a line reader would take as a line's end or a command.
        std::size_t lineCount = 0;
        // Apart from line feeds, every byte must be 0x20 or above and not 0x7f. Bytes of 0x80 and
        // up are allowed because valid UTF-8 is printed unescaped.
        for (const char c : lines) {
            const auto byte = static_cast<unsigned char>(c);
            lineCount += c == '\n' ? 1 : 0;
            EXPECT_TRUE(c == '\n' || (byte >= 0x20 && byte != 0x7f)) << test.name;
        }
        // Seven fields with no screens and no options give exactly seven line feeds, whatever the
        // name held.
        EXPECT_EQ(lineCount, 7u) << test.name;
        // The wire keeps the name as it is.
        const auto decoded = DecodeStatus(EncodeStatus(status));
        ASSERT_TRUE(decoded) << test.name;
        // The escaping applies only to printing: the decoded image equals the raw name byte for
        // byte.
        EXPECT_EQ(decoded->image, test.image) << test.name;
    }
}

} // namespace
} // namespace zarvo::test

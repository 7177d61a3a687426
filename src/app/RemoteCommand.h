#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zarvo {

class InstanceGuard;

// Control of the running instance from a command line: `--next`, `--status`
// and the like. Each is one request over the instance channel; the running
// program answers it on its user-interface thread.
enum class RemoteCommand { Next, Previous, Pause, Resume, Start, Stop, StopRestore, Show, Status };

namespace remote {
// Exit codes of a command line that controls the running instance.
constexpr int Done = 0;
constexpr int NoInstance = 3;
// Refused in its present state, or too busy to take the request.
constexpr int Refused = 4;
constexpr int Usage = 64;

// Answer lines: "ok", "refused <reason>", "status <fields>".
constexpr char Ok[] = "ok";
constexpr char RefusedPrefix[] = "refused ";
constexpr char StatusPrefix[] = "status ";
} // namespace remote

// What a command line asks for. Arguments that are not one of the program's
// options (no argument, the start switch, anything not beginning with "--")
// make Action::Run: the program starts as it always has.
struct ParsedCommandLine {
    enum class Action { Run, Help, Version, Usage, Command };
    Action action = Action::Run;
    RemoteCommand command = RemoteCommand::Show;
    bool json = false;
};

// optionPrefixes: the spellings that start an option ("--"; on Windows also "/").
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                                   const std::vector<std::string>& optionPrefixes = {"--"});

std::string UsageText();
std::string VersionText();

// The request word for a command, and back; nullopt for a word not known.
std::string CommandWord(RemoteCommand command);
std::optional<RemoteCommand> CommandFromWord(const std::string& word);
// The answer line of a request refused for reason.
std::string RefusedLine(const std::string& reason);

// What --status reports.
struct StatusReport {
    std::string state;                  // running, paused, stopped or scanning
    std::string image;                  // empty while none has been applied
    std::optional<long long> remaining; // seconds, when a countdown runs or is paused
    long long interval = 0;
    long long count = 0;
    std::string position;
    std::string order;
    // The Options, by their names in lower case, in their order; then, while
    // a change watches its folders, "watched" and "unwatched".
    std::vector<std::pair<std::string, long long>> options;
    // With a picture for each screen, each screen's, the first screen's first.
    std::vector<std::string> screens;
};

// One line on the wire: fields separated by tabs, each escaped so that no
// tab or line break of a file name can end it early.
std::string EncodeStatus(const StatusReport& status);
std::optional<StatusReport> DecodeStatus(const std::string& fields);
// "key: value" lines, one per fact, whatever a value holds: its control
// characters are escaped (EscapeControls).
std::string StatusLines(const StatusReport& status);
// One JSON object on one line.
std::string StatusJson(const StatusReport& status);
// A JSON string literal, quotes included; invalid UTF-8 becomes U+FFFD.
std::string JsonString(const std::string& utf8);

// Runs a parsed command line that does not start the program and returns the
// process's exit code: the request to the running instance through guard
// (which is not acquired), and what to print on out and err.
int RunCommandLine(const ParsedCommandLine& parsed, InstanceGuard& guard, std::string& out, std::string& err);

} // namespace zarvo

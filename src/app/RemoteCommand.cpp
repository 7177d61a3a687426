/*
 * Turns command-line options into one request word, sends it to the running instance through the
 * guard, and turns the answer into an exit code and printed text. A status answer travels as one
 * tab-separated line built by EncodeStatus and read back by DecodeStatus, each field escaped so
 * that no file name can split it. StatusLines and StatusJson then print the decoded report for
 * people or for programs.
 */
#include "app/RemoteCommand.h"

#include "platform/InstanceGuard.h"
#include "ui/CAboutDlg.h"

#include "common/Hex.h"
#include "common/Product.h"
#include "common/Text.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <utility>

namespace zarvo {

namespace {

// There is one entry for each of the nine commands, and CommandWord and CommandFromWord search it
// in both directions, so a word changed here changes both the option's spelling and the request
// that is sent.
constexpr std::array<std::pair<RemoteCommand, const char*>, 9> kWords{{
    {RemoteCommand::Next, "next"},
    {RemoteCommand::Previous, "previous"},
    {RemoteCommand::Pause, "pause"},
    {RemoteCommand::Resume, "resume"},
    {RemoteCommand::Start, "start"},
    {RemoteCommand::Stop, "stop"},
    {RemoteCommand::StopRestore, "stop-restore"},
    {RemoteCommand::Show, "show"},
    {RemoteCommand::Status, "status"},
}};

// The option word after its prefix, in lower case; empty when argument is not an option.
std::string OptionWord(const std::string& argument, const std::vector<std::string>& prefixes) {
    for (const std::string& prefix : prefixes) {
        // The argument must be longer than the prefix, so a bare "--" gives an empty word; only
        // ASCII capitals are lowered, so "--NEXT" reads as "next".
        if (argument.size() > prefix.size() && argument.compare(0, prefix.size(), prefix) == 0) {
            std::string word = argument.substr(prefix.size());
            for (char& c : word) {
                if (c >= 'A' && c <= 'Z') {
                    c = static_cast<char>(c - 'A' + 'a');
                }
            }
            return word;
        }
    }
    return {};
}

// The backslash is doubled, so Unescape can tell an escape from a literal backslash, and tab and
// line breaks become two-character escapes. Example: the three characters a, tab, b become the
// four a, backslash, t, b, which hold no field-separating tab.
std::string Escape(const std::string& value) {
    std::string escaped;
    for (const char c : value) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::optional<std::string> Unescape(const std::string& value) {
    std::string plain;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            plain += value[i];
            continue;
        }
        // A backslash at the very end, or one before anything other than a backslash, t, n or r,
        // makes the value unreadable, and DecodeStatus then rejects the whole line.
        if (++i == value.size()) {
            return std::nullopt;
        }
        switch (value[i]) {
        case '\\':
            plain += '\\';
            break;
        case 't':
            plain += '\t';
            break;
        case 'n':
            plain += '\n';
            break;
        case 'r':
            plain += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return plain;
}

std::optional<long long> Number(const std::string& text) {
    // At most 18 digits keeps value * 10 + digit below the long long limit of about 9.2e18, so the
    // loop cannot overflow. Empty text, a sign or a space gives nullopt, so negative numbers never
    // parse.
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// A line for the error stream, after the program's name as a command line
// tool's messages go.
std::string Complaint(const std::string& message) {
    return std::string(FileSystemName) + ": " + message + "\n";
}

// A running instance that is busy is asked again, a little later each time,
// for about two seconds in all.
std::optional<std::string> SendWhileBusy(InstanceGuard& guard, const std::string& request) {
    using namespace std::chrono_literals;
    const auto giveUp = std::chrono::steady_clock::now() + 2s;
    // The pause doubles from 25 ms and is capped at 400 ms: 25, 50, 100, 200, then 400 each time.
    // No wait is begun that would end past the two-second mark.
    auto pause = 25ms;
    for (;;) {
        std::optional<std::string> answer = guard.SendCommand(request);
        // Only the busy answer is retried; no answer at all, or any other answer, is returned at
        // once.
        if (!answer || *answer != InstanceBusyAnswer || std::chrono::steady_clock::now() + pause > giveUp) {
            return answer;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::milliseconds>(pause * 2, 400ms);
    }
}

// These are words that count as options on their own. "stop-restore" is kept out because on the
// command line it is spelled as the two options --stop --restore.
bool IsOptionWord(const std::string& word) {
    return word == "help" || word == "version" || word == "restore" || word == "json" ||
           (word != "stop-restore" && CommandFromWord(word));
}

} // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                                   const std::vector<std::string>& optionPrefixes) {
    using Action = ParsedCommandLine::Action;
    std::vector<std::string> words;
    bool anyOption = false;
    // Every argument gets a word, an empty one when it is no option, so one stray argument among
    // options leaves an empty word that no combination accepts, and the line becomes Usage.
    for (const std::string& argument : arguments) {
        std::string word = OptionWord(argument, optionPrefixes);
        // Any "--" word asks for an option; other spellings ("/s" on Windows)
        // only when they name one.
        anyOption = anyOption || (argument.rfind("--", 0) == 0 && argument.size() > 2) || IsOptionWord(word);
        words.push_back(std::move(word));
    }
    ParsedCommandLine parsed;
    // With no option at all, the result keeps its default, Action::Run, and the program starts as
    // usual.
    if (!anyOption) {
        return parsed;
    }
    // From here every argument must be one of the options, in a known combination.
    parsed.action = Action::Usage;
    // Help and version count only when alone, so "--help --next" falls to Usage.
    if (words.size() == 1 && words[0] == "help") {
        parsed.action = Action::Help;
    } else if (words.size() == 1 && words[0] == "version") {
        parsed.action = Action::Version;
    } else if (words.size() == 2 && words[0] == "stop" && words[1] == "restore") {
        // The braces fill action, command and json in member order; json is set only together with
        // status.
        parsed = {Action::Command, RemoteCommand::StopRestore, false};
    } else if (words.size() == 2 && words[0] == "status" && words[1] == "json") {
        parsed = {Action::Command, RemoteCommand::Status, true};
    } else if (words.size() == 1 && IsOptionWord(words[0])) {
        if (const auto command = CommandFromWord(words[0])) {
            parsed = {Action::Command, *command, false};
        }
    }
    return parsed;
}

std::string UsageText() {
    return "Usage: " ZARVO_FILE_SYSTEM_NAME
           " [--next | --previous | --pause | --resume | --start | --stop [--restore] |\n"
           "                     --show | --status [--json] | --help | --version]\n"
           "Without an option the program starts (\"-S\": and starts changing the wallpaper).\n"
           "An option controls the program that is running: exit 0 done, 3 none running,\n"
           "4 refused in its present state or busy, 64 unknown option.\n";
}

std::string VersionText() {
    return ToUtf8(CAboutDlg::Product) + "\n";
}

std::string CommandWord(RemoteCommand command) {
    for (const auto& [known, word] : kWords) {
        if (known == command) {
            return word;
        }
    }
    return {};
}

std::optional<RemoteCommand> CommandFromWord(const std::string& word) {
    for (const auto& [command, known] : kWords) {
        if (word == known) {
            return command;
        }
    }
    return std::nullopt;
}

std::string RefusedLine(const std::string& reason) {
    return remote::RefusedPrefix + reason;
}

namespace {
// Begins a screen's field of the status line.
constexpr char kScreenMark = '@';
} // namespace

// The fields are state, image, remaining, interval, count, position and order, then one name=value
// per option and one @-marked field per screen. An empty remaining field stands for no countdown,
// which keeps it apart from a countdown of 0.
std::string EncodeStatus(const StatusReport& status) {
    const std::string remaining = status.remaining ? std::to_string(*status.remaining) : "";
    std::string line;
    for (const std::string* field : {&status.state, &status.image, &remaining}) {
        line += Escape(*field) + '\t';
    }
    // The two counts are plain digits and need no escaping.
    line += std::to_string(status.interval) + '\t' + std::to_string(status.count) + '\t';
    line += Escape(status.position) + '\t' + Escape(status.order);
    for (const auto& [name, value] : status.options) {
        line += '\t' + Escape(name) + '=' + std::to_string(value);
    }
    // Told apart from the options by their first character.
    for (const std::string& screen : status.screens) {
        line += '\t' + std::string(1, kScreenMark) + Escape(screen);
    }
    return line;
}

std::optional<StatusReport> DecodeStatus(const std::string& fields) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = fields.find('\t', start);
        // When no tab is left, npos as the length takes the rest of the line. A piece with a bad
        // escape rejects the whole line.
        const auto part = Unescape(fields.substr(start, tab == std::string::npos ? tab : tab - start));
        if (!part) {
            return std::nullopt;
        }
        parts.push_back(*part);
        if (tab == std::string::npos) {
            break;
        }
        start = tab + 1;
    }
    // Fewer than the seven fixed fields cannot be read; any fields beyond them are options and
    // screens.
    if (parts.size() < 7) {
        return std::nullopt;
    }
    StatusReport status;
    status.state = parts[0];
    status.image = parts[1];
    if (!parts[2].empty()) {
        status.remaining = Number(parts[2]);
        if (!status.remaining) {
            return std::nullopt;
        }
    }
    const auto interval = Number(parts[3]);
    const auto count = Number(parts[4]);
    if (!interval || !count) {
        return std::nullopt;
    }
    status.interval = *interval;
    status.count = *count;
    status.position = parts[5];
    status.order = parts[6];
    // Example: "watched=3" adds the option watched with the value 3, and "@a.jpg" adds a screen.
    // "=3", "watched" or "watched=x" rejects the whole line.
    for (std::size_t i = 7; i < parts.size(); ++i) {
        if (!parts[i].empty() && parts[i].front() == kScreenMark) {
            status.screens.push_back(parts[i].substr(1));
            continue;
        }
        const std::size_t equals = parts[i].find('=');
        const auto value = equals == std::string::npos ? std::nullopt : Number(parts[i].substr(equals + 1));
        if (!value || equals == 0) {
            return std::nullopt;
        }
        status.options.emplace_back(parts[i].substr(0, equals), *value);
    }
    return status;
}

namespace {

// The options come out in the order the report holds them.
std::string OptionLines(const StatusReport& status) {
    std::string lines;
    for (const auto& [name, value] : status.options) {
        lines += EscapeControls(name) + ": " + std::to_string(value) + "\n";
    }
    return lines;
}

std::string OptionMembers(const StatusReport& status) {
    std::string members;
    for (const auto& [name, value] : status.options) {
        members += "," + JsonString(name) + ":" + std::to_string(value);
    }
    return members;
}

// "screen1: ..." for each screen's picture, when each has its own.
std::string ScreenLines(const StatusReport& status) {
    std::string lines;
    for (std::size_t i = 0; i < status.screens.size(); ++i) {
        lines += "screen" + std::to_string(i + 1) + ": " + EscapeControls(status.screens[i]) + "\n";
    }
    return lines;
}

// The member is left out entirely when there are no screen pictures, instead of being written as
// an empty array.
std::string ScreenMember(const StatusReport& status) {
    if (status.screens.empty()) {
        return {};
    }
    std::string member = ",\"screens\":[";
    for (std::size_t i = 0; i < status.screens.size(); ++i) {
        member += (i == 0 ? "" : ",") + JsonString(status.screens[i]);
    }
    return member + "]";
}

} // namespace

// The remaining key is written with an empty value when no countdown runs, so the same keys appear
// every time.
std::string StatusLines(const StatusReport& status) {
    // A file name may hold anything but a slash and a null: escaped, it can
    // neither end its line early nor talk to the terminal.
    return "state: " + EscapeControls(status.state) + "\nimage: " + EscapeControls(status.image) +
           "\nremaining: " + (status.remaining ? std::to_string(*status.remaining) : "") +
           "\ninterval: " + std::to_string(status.interval) + "\ncount: " + std::to_string(status.count) +
           "\nposition: " + EscapeControls(status.position) + "\norder: " + EscapeControls(status.order) + "\n" +
           OptionLines(status) + ScreenLines(status);
}

// Here, unlike the lines, an empty image and a missing countdown become JSON null; position and
// order stay strings even when empty.
std::string StatusJson(const StatusReport& status) {
    return "{\"state\":" + JsonString(status.state) +
           ",\"image\":" + (status.image.empty() ? "null" : JsonString(status.image)) +
           ",\"remaining\":" + (status.remaining ? std::to_string(*status.remaining) : "null") +
           ",\"interval\":" + std::to_string(status.interval) + ",\"count\":" + std::to_string(status.count) +
           ",\"position\":" + JsonString(status.position) + ",\"order\":" + JsonString(status.order) +
           OptionMembers(status) + ScreenMember(status) + "}\n";
}

std::string JsonString(const std::string& utf8) {
    // Bytes that are not UTF-8 come through FromUtf8 as lone surrogates; as
    // U+FFFD they keep the object valid JSON for every reader.
    WString wide = FromUtf8(utf8);
    // A high surrogate followed by a low one is a real pair: both are kept and the loop skips the
    // low one. Any other surrogate, such as a lone low unit or a high unit at the end, becomes
    // U+FFFD.
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char16_t unit = wide[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool paired = high && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
        if (paired) {
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            wide[i] = u'\uFFFD';
        }
    }
    const std::string text = ToUtf8(wide);
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            quoted += "\\u";
            AppendHex(quoted, byte, 4);
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

int RunCommandLine(const ParsedCommandLine& parsed, InstanceGuard& guard, std::string& out, std::string& err) {
    using Action = ParsedCommandLine::Action;
    // Help, version and usage are answered without the guard; only Run and Command go on to the
    // running instance.
    switch (parsed.action) {
    case Action::Help:
        out = UsageText();
        return remote::Done;
    case Action::Version:
        out = VersionText();
        return remote::Done;
    case Action::Usage:
        err = UsageText();
        return remote::Usage;
    case Action::Run:
    case Action::Command:
        break;
    }
    // No answer at all means nothing answers on the channel, which gives exit code 3.
    const std::optional<std::string> answer = SendWhileBusy(guard, CommandWord(parsed.command));
    if (!answer) {
        err = Complaint("no instance is running");
        return remote::NoInstance;
    }
    // This is checked first: an instance that is still busy once the retries end is reported as a
    // refusal, exit code 4.
    if (*answer == InstanceBusyAnswer) {
        // The instance runs, and refuses for now: the code of a refusal.
        err = Complaint("the running instance is busy; try again");
        return remote::Refused;
    }
    const std::string refused = remote::RefusedPrefix;
    const std::string statusPrefix = remote::StatusPrefix;
    if (*answer == remote::Ok) {
        return remote::Done;
    }
    if (answer->compare(0, refused.size(), refused) == 0) {
        // The reason after "refused " is printed as the error, after the program's name.
        err = Complaint(answer->substr(refused.size()));
        return remote::Refused;
    }
    // A status line counts only in answer to --status, and only if it decodes; one that fails
    // falls through to the "did not understand" message.
    if (parsed.command == RemoteCommand::Status && answer->compare(0, statusPrefix.size(), statusPrefix) == 0) {
        if (const auto status = DecodeStatus(answer->substr(statusPrefix.size()))) {
            out = parsed.json ? StatusJson(*status) : StatusLines(*status);
            return remote::Done;
        }
    }
    // An older or foreign instance that does not know the request.
    err = Complaint("the running instance did not understand the request");
    return remote::Refused;
}

} // namespace zarvo

/*
 * Sets sway's wallpaper through the swaymsg command line by building "output … bg …" commands, and
 * reads the screen layout from get_outputs JSON. Capture reads the running configuration and keeps
 * each output's background setting as output/value pairs in a field list. Put replays those pairs
 * as commands. A path that sway's parser cannot take as written is reached through a link in
 * linkDirectory_. Each successful change is saved in state_, which GetWallpaper and Mark read
 * back. Mark combines that record with SWAYSOCK, so a different session or a different last
 * picture gives a different mark.
 */
#include "platform/linux/desktops/SwayDesktop.h"

#include "common/PathText.h"
#include "common/Text.h"
#include "platform/linux/desktops/FieldList.h"
#include "platform/linux/desktops/JsonValue.h"
#include "platform/linux/desktops/ProcessRunner.h"
#include "platform/linux/session/StateFolder.h"

#include <cstdlib>
#include <unistd.h>

namespace zarvo {

namespace {

// What sway shows where no background is configured: its clear colour.
constexpr char kNoBackground[] = "#3f3f3f solid_color";

// Newline is not needed here because Backgrounds splits on it first; carriage return counts so
// CRLF lines trim cleanly.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The next word of a configuration line, quotes kept as written.
std::string_view NextWord(std::string_view* rest) {
    *rest = Trim(*rest);
    // A blank inside quotes does not end the word: for bg "/a b.png" fill, the calls return bg,
    // then "/a b.png", then fill. An unclosed quote runs to the end of the line.
    size_t end = 0;
    char quote = 0;
    while (end < rest->size() && (quote != 0 || !IsBlank((*rest)[end]))) {
        const char c = (*rest)[end];
        // Only the opening kind of quote closes, so "it's" stays one word.
        if (quote == 0 && (c == '"' || c == '\'')) {
            quote = c;
        } else if (c == quote) {
            quote = 0;
        }
        ++end;
    }
    const std::string_view word = rest->substr(0, end);
    rest->remove_prefix(end);
    return word;
}

bool IsBackgroundWord(std::string_view word) {
    return word == "bg" || word == "background";
}

// The "config" string of get_config's JSON answer.
std::optional<std::string> ConfigText(std::string_view json) {
    const auto answer = JsonValue::Parse(json);
    const JsonValue* config = answer ? answer->Find("config") : nullptr;
    if (config == nullptr || config->kind() != JsonValue::Kind::String) {
        return std::nullopt;
    }
    return config->Text();
}

// An output's name as one argument of a sway command; nothing for a name
// that cannot be written so.
std::optional<std::string> NameArgument(std::string_view name) {
    if (name.empty()) {
        return std::nullopt;
    }
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes, DEL, a double quote and a backslash would break out of the double-quoted
        // argument, so they are refused; DP-1 becomes "DP-1".
        if (byte < 0x20 || byte == 0x7F || c == '"' || c == '\\') {
            return std::nullopt;
        }
    }
    return "\"" + std::string(name) + "\"";
}

// The whole command goes to swaymsg as one argument for sway to parse, so the text Put passes in
// is read by sway's parser as written.
bool Command(const std::string& command) {
    return ProcessRunner::Run({"swaymsg", command}).Succeeded();
}

} // namespace

SwayDesktop::SwayDesktop(WallpaperStateFile state, std::filesystem::path linkDirectory)
    : state_(std::move(state)), linkDirectory_(std::move(linkDirectory)) {}

std::string SwayDesktop::ModeOf(int position) {
    static constexpr const char* kModes[] = {"center", "tile", "stretch", "fit", "fill"};
    // Positions 0 to 4 map in order, so 3 gives "fit"; anything else, such as 7 or -1, gives
    // "center".
    return position >= 0 && position < 5 ? kModes[position] : kModes[0];
}

std::optional<std::string> SwayDesktop::CommandArgument(std::string_view path) {
    // Only absolute paths are taken. A refused path is not an error in itself: Argument then falls
    // back to a link.
    if (path.empty() || path.front() != '/') {
        return std::nullopt;
    }
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '\'' || c == '"' || c == '\\' || c == '$') {
            return std::nullopt;
        }
    }
    // Double quotes keep it one argument for sway's parser; the single quotes
    // inside keep word expansion from touching spaces, "~", "*" or "#".
    return "\"'" + std::string(path) + "'\"";
}

// Gathers every background setting in config order, from one-line forms and from "output NAME {"
// blocks alike. For example, output * bg /w.png fill gives ("*", "/w.png fill"). The output name
// keeps its quotes as written.
std::vector<std::pair<std::string, std::string>> SwayDesktop::Backgrounds(std::string_view config) {
    std::vector<std::pair<std::string, std::string>> found;
    std::string block; // the output of an "output NAME {" block we are in
    size_t start = 0;
    while (start < config.size()) {
        auto end = config.find('\n', start);
        if (end == std::string_view::npos) {
            end = config.size();
        }
        std::string_view rest = Trim(config.substr(start, end - start));
        start = end + 1;
        // Comments and blank lines are skipped; a block ends only at a line holding just "}".
        if (rest.empty() || rest.front() == '#') {
            continue;
        }
        // Inside a block, each line whose first word is bg or background counts; nested braces are
        // not tracked.
        if (!block.empty()) {
            if (rest == "}") {
                block.clear();
            } else if (IsBackgroundWord(NextWord(&rest))) {
                found.emplace_back(block, std::string(Trim(rest)));
            }
            continue;
        }
        if (NextWord(&rest) != "output") {
            continue;
        }
        const std::string name(NextWord(&rest));
        // Other words may come before the setting, as in output DP-1 mode 1920x1080 bg x fill;
        // whichever of "{" or a background word comes first decides the line.
        while (!rest.empty()) {
            const std::string_view word = NextWord(&rest);
            if (word == "{") {
                block = name;
                break;
            }
            if (IsBackgroundWord(word)) {
                found.emplace_back(name, std::string(Trim(rest)));
                break;
            }
        }
    }
    return found;
}

std::vector<ScreenArea> SwayDesktop::Outputs(std::string_view json) {
    std::vector<ScreenArea> outputs;
    const auto answer = JsonValue::Parse(json);
    if (!answer || answer->kind() != JsonValue::Kind::Array) {
        return outputs;
    }
    for (const JsonValue& output : answer->Items()) {
        const JsonValue* active = output.Find("active");
        const JsonValue* name = output.Find("name");
        const JsonValue* rect = output.Find("rect");
        // Inactive outputs, and those without a string name or a rect, are skipped; so are those
        // whose rect lacks a whole-number field.
        if (active == nullptr || !active->IsTrue() || name == nullptr || name->kind() != JsonValue::Kind::String ||
            rect == nullptr) {
            continue;
        }
        const auto field = [&](const char* key) {
            const JsonValue* value = rect->Find(key);
            return value != nullptr ? value->AsInt() : std::nullopt;
        };
        const auto x = field("x");
        const auto y = field("y");
        const auto width = field("width");
        const auto height = field("height");
        if (x && y && width && height) {
            outputs.push_back({*x, *y, *width, *height, name->Text()});
        }
    }
    return outputs;
}

std::optional<std::string> SwayDesktop::Argument(const std::filesystem::path& absolute, std::size_t slot) {
    if (auto argument = CommandArgument(absolute.native())) {
        return argument;
    }
    // A link to the picture under a name that can be written, one for each
    // screen's picture; it is replaced in one step, so sway never sees it
    // half made.
    std::string extension = absolute.extension().native();
    // The extension is kept only if it could itself be written in a command, so ".png" stays and
    // one holding a quote is dropped.
    if (!CommandArgument("/" + extension)) {
        extension.clear();
    }
    // Slot 0 gives "sway-wallpaper" and slot 2 gives "sway-wallpaper-3", so each screen's picture
    // has its own link.
    const std::string base = slot == 0 ? "sway-wallpaper" : "sway-wallpaper-" + std::to_string(slot + 1);
    const auto link = linkDirectory_ / (base + extension);
    auto argument = CommandArgument(link.native());
    if (!argument) {
        return std::nullopt;
    }
    auto temporary = link;
    // The process id keeps two processes from sharing a temporary name.
    temporary += "." + std::to_string(::getpid()) + ".tmp";
    // The link is ours: it is made only in our private folder.
    if (!StateFolder::Prepare(linkDirectory_)) {
        return std::nullopt;
    }
    std::error_code error;
    // A leftover temporary is removed first because create_symlink fails on an existing name; a
    // failed removal is ignored.
    std::filesystem::remove(temporary, error);
    std::filesystem::create_symlink(absolute, temporary, error);
    if (error) {
        return std::nullopt;
    }
    // rename replaces the old link in one step.
    std::filesystem::rename(temporary, link, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return std::nullopt;
    }
    return argument;
}

SetOutcome SwayDesktop::Apply(const std::filesystem::path& image, int position) {
    std::error_code error;
    // Made absolute because CommandArgument takes only paths that start with "/".
    const std::filesystem::path absolute = std::filesystem::absolute(image, error);
    const auto argument = error ? std::nullopt : Argument(absolute, 0);
    if (!argument) {
        return SetOutcome::Refused;
    }
    const auto result = ProcessRunner::Run({"swaymsg", "output", "*", "bg", *argument, ModeOf(position)});
    if (!result.Succeeded()) {
        // swaymsg that could not run means no sway to reach (NoDesktop); one that ran and failed
        // means Refused.
        return result.started ? SetOutcome::Refused : SetOutcome::NoDesktop;
    }
    // The state is saved only after sway accepted the change.
    state_.Save(absolute, position);
    return SetOutcome::Set;
}

std::vector<ScreenArea> SwayDesktop::Screens() {
    const auto answer = ProcessRunner::Run({"swaymsg", "-t", "get_outputs", "-r"});
    // A failed query gives no screens.
    return answer.Succeeded() ? OrderScreens(Outputs(answer.output)) : std::vector<ScreenArea>{};
}

SetOutcome SwayDesktop::ApplyEach(const std::vector<std::filesystem::path>& images, int position) {
    if (images.empty()) {
        return SetOutcome::Refused;
    }
    const auto answer = ProcessRunner::Run({"swaymsg", "-t", "get_outputs", "-r"});
    if (!answer.Succeeded()) {
        return answer.started ? SetOutcome::Refused : SetOutcome::NoDesktop;
    }
    const std::vector<ScreenArea> outputs = Outputs(answer.output);
    const std::vector<ScreenArea> ordered = OrderScreens(outputs);
    // With fewer than two ordered outputs, the first picture goes to all of them as a single
    // change.
    if (ordered.size() < 2) {
        return Apply(images.front(), position);
    }
    std::vector<std::filesystem::path> absolutes;
    std::vector<std::string> arguments;
    // Pictures beyond the number of outputs are ignored; with fewer pictures, the modulo below
    // reuses them, so with 2 pictures screen 2 gets arguments[0].
    for (std::size_t i = 0; i < images.size() && i < ordered.size(); ++i) {
        std::error_code error;
        absolutes.push_back(std::filesystem::absolute(images[i], error));
        auto argument = error ? std::nullopt : Argument(absolutes.back(), i);
        if (!argument) {
            return SetOutcome::Refused;
        }
        arguments.push_back(std::move(*argument));
    }
    const std::string mode = ModeOf(position);
    // "*" first: sway lays it over every output's own setting. An output
    // that comes later shows the first picture until the next change.
    bool all = ProcessRunner::Run({"swaymsg", "output", "*", "bg", arguments.front(), mode}).Succeeded();
    // Walks the unordered list for the names. An output PictureScreenOf cannot place, or whose
    // name cannot be quoted, keeps the "*" picture.
    for (const ScreenArea& output : outputs) {
        const int screen = PictureScreenOf(ordered, output);
        const auto name = NameArgument(output.name);
        if (screen >= 0 && name) {
            const std::string& argument = arguments[static_cast<std::size_t>(screen) % arguments.size()];
            // The run comes before "&& all", so every command is still sent after one has failed.
            all = ProcessRunner::Run({"swaymsg", "output", *name, "bg", argument, mode}).Succeeded() && all;
        }
    }
    if (!all) {
        return SetOutcome::Refused;
    }
    // Only the first picture is recorded.
    state_.Save(absolutes.front(), position);
    return SetOutcome::Set;
}

bool SwayDesktop::GetWallpaper(WString* path, std::uint32_t* style) {
    return state_.Load(path, style);
}

// Reads the configuration as sway holds it, not what is on screen. With no background lines, the
// result is an empty field list, and Put then applies the clear colour.
std::optional<std::string> SwayDesktop::Capture(const std::filesystem::path&) {
    const auto answer = ProcessRunner::Run({"swaymsg", "-t", "get_config", "-r"});
    const auto config = answer.Succeeded() ? ConfigText(answer.output) : std::nullopt;
    if (!config) {
        return std::nullopt;
    }
    std::vector<std::string> fields;
    for (const auto& [output, background] : Backgrounds(*config)) {
        fields.push_back(output);
        fields.push_back(background);
    }
    return FieldList::Join(fields);
}

std::optional<std::string> SwayDesktop::Mark() {
    const char* socket = std::getenv("SWAYSOCK");
    WString path;
    std::uint32_t style = 0;
    const bool set = state_.Load(&path, &style);
    // Missing parts become empty strings: no SWAYSOCK, or no saved state.
    return FieldList::Join(
        {socket != nullptr ? socket : "", set ? std::to_string(style) : "", set ? TextToPath(path).native() : ""});
}

bool SwayDesktop::Put(std::string_view state, const std::filesystem::path&) {
    const auto fields = FieldList::Split(state);
    // An odd field count cannot be output/value pairs, so the state is refused.
    if (!fields || fields->size() % 2 != 0) {
        return false;
    }
    // Every output first gets what "*" had, then the ones named on their own.
    bool all = true;
    bool everyOutput = false;
    for (size_t k = 0; k < fields->size(); k += 2) {
        if ((*fields)[k] == "*") {
            everyOutput = true;
            all = Command("output * bg " + (*fields)[k + 1]) && all;
        }
    }
    if (!everyOutput) {
        // With no "*" entry, the clear colour replaces any picture this program set on every
        // output.
        all = Command(std::string("output * bg ") + kNoBackground) && all;
    }
    for (size_t k = 0; k < fields->size(); k += 2) {
        if ((*fields)[k] != "*") {
            // Names and values go back exactly as the configuration wrote them, since Capture kept
            // their quotes.
            all = Command("output " + (*fields)[k] + " bg " + (*fields)[k + 1]) && all;
        }
    }
    return all;
}

} // namespace zarvo

#include "platform/linux/desktops/SwayDesktop.h"

#include "common/Hex.h"
#include "common/PathText.h"
#include "common/Text.h"
#include "platform/linux/desktops/FieldList.h"
#include "platform/linux/desktops/ProcessRunner.h"
#include "platform/linux/session/StateFolder.h"

#include <cstdlib>
#include <unistd.h>

namespace zarvo {

namespace {

// What sway shows where no background is configured: its clear colour.
constexpr char kNoBackground[] = "#3f3f3f solid_color";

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
    size_t end = 0;
    char quote = 0;
    while (end < rest->size() && (quote != 0 || !IsBlank((*rest)[end]))) {
        const char c = (*rest)[end];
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
    const auto key = json.find("\"config\"");
    if (key == std::string_view::npos) {
        return std::nullopt;
    }
    const auto colon = json.find(':', key + 8);
    const auto open = colon == std::string_view::npos ? colon : json.find('"', colon);
    if (open == std::string_view::npos) {
        return std::nullopt;
    }
    std::string text;
    for (size_t k = open + 1; k < json.size(); ++k) {
        const char c = json[k];
        if (c == '"') {
            return text;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++k >= json.size()) {
            break;
        }
        switch (json[k]) {
        case 'n':
            text += '\n';
            break;
        case 't':
            text += '\t';
            break;
        case 'r':
            text += '\r';
            break;
        case 'b':
            text += '\b';
            break;
        case 'f':
            text += '\f';
            break;
        case 'u': {
            if (k + 4 >= json.size()) {
                return std::nullopt;
            }
            const auto unit = ParseHex(json.substr(k + 1, 4));
            if (!unit) {
                return std::nullopt;
            }
            std::uint32_t code = *unit;
            k += 4;
            if (code >= 0xD800 && code < 0xDC00 && k + 6 < json.size() && json[k + 1] == '\\' && json[k + 2] == 'u') {
                const auto low = ParseHex(json.substr(k + 3, 4));
                if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
                    k += 6;
                }
            }
            AppendUtf8(text, code);
            break;
        }
        default:
            text += json[k];
        }
    }
    return std::nullopt;
}

bool Command(const std::string& command) {
    return ProcessRunner::Run({"swaymsg", command}).Succeeded();
}

} // namespace

SwayDesktop::SwayDesktop(WallpaperStateFile state, std::filesystem::path linkDirectory)
    : state_(std::move(state)), linkDirectory_(std::move(linkDirectory)) {}

std::string SwayDesktop::ModeOf(int position) {
    static constexpr const char* kModes[] = {"center", "tile", "stretch", "fit", "fill"};
    return position >= 0 && position < 5 ? kModes[position] : kModes[0];
}

std::optional<std::string> SwayDesktop::CommandArgument(std::string_view path) {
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
        if (rest.empty() || rest.front() == '#') {
            continue;
        }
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

SetOutcome SwayDesktop::Apply(const std::filesystem::path& image, int position) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(image, error);
    if (error) {
        return SetOutcome::Refused;
    }
    auto argument = CommandArgument(absolute.native());
    if (!argument) {
        // A link to the picture under a name that can be written; it is
        // replaced in one step, so sway never sees it half made.
        std::string extension = absolute.extension().native();
        if (!CommandArgument("/" + extension)) {
            extension.clear();
        }
        const auto link = linkDirectory_ / ("sway-wallpaper" + extension);
        argument = CommandArgument(link.native());
        if (!argument) {
            return SetOutcome::Refused;
        }
        auto temporary = link;
        temporary += "." + std::to_string(::getpid()) + ".tmp";
        // The link is ours: it is made only in our private folder.
        if (!StateFolder::Prepare(linkDirectory_)) {
            return SetOutcome::Refused;
        }
        std::filesystem::remove(temporary, error);
        std::filesystem::create_symlink(absolute, temporary, error);
        if (error) {
            return SetOutcome::Refused;
        }
        std::filesystem::rename(temporary, link, error);
        if (error) {
            std::filesystem::remove(temporary, error);
            return SetOutcome::Refused;
        }
    }
    const auto result = ProcessRunner::Run({"swaymsg", "output", "*", "bg", *argument, ModeOf(position)});
    if (!result.Succeeded()) {
        return result.started ? SetOutcome::Refused : SetOutcome::NoDesktop;
    }
    state_.Save(absolute, position);
    return SetOutcome::Set;
}

bool SwayDesktop::GetWallpaper(WString* path, std::uint32_t* style) {
    return state_.Load(path, style);
}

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
    return FieldList::Join(
        {socket != nullptr ? socket : "", set ? std::to_string(style) : "", set ? TextToPath(path).native() : ""});
}

bool SwayDesktop::Put(std::string_view state, const std::filesystem::path&) {
    const auto fields = FieldList::Split(state);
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
        all = Command(std::string("output * bg ") + kNoBackground) && all;
    }
    for (size_t k = 0; k < fields->size(); k += 2) {
        if ((*fields)[k] != "*") {
            all = Command("output " + (*fields)[k] + " bg " + (*fields)[k + 1]) && all;
        }
    }
    return all;
}

} // namespace zarvo

/*
 * Sets and reads the wallpaper through pcmanfm or pcmanfm-qt when one of them draws the desktop on
 * this display, and otherwise passes each call to the X11RootDesktop it holds. Each public method
 * first calls RunningProfile, which searches /proc for that program run by the same user with
 * --desktop and this DISPLAY, and takes the profile from its command line. A picture is handed
 * over by running the program with --set-wallpaper and --wallpaper-mode. It is then read back from
 * the profile's settings file until it shows up there. Captured states start with a tag that tells
 * Put which of the two ways to restore.
 */
#include "platform/linux/desktops/PcmanfmDesktop.h"

#include "common/PathText.h"
#include "platform/linux/desktops/FieldList.h"
#include "platform/linux/desktops/ProcessRunner.h"
#include "platform/linux/session/XdgFolders.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zarvo {

namespace {

// The first field of a captured state: it tells Put whether the state holds the program's profile,
// picture and mode, or the root window's own state.
constexpr char kHanded[] = "program";
constexpr char kRoot[] = "root";

// center, tile, stretch, fit, fill
constexpr std::array<const char*, 5> kQtModes = {"center", "tile", "stretch", "fit", "zoom"};
// Uses the same positions as kQtModes; the two programs differ only in the name for fill.
constexpr std::array<const char*, 5> kGtkModes = {"center", "tile", "stretch", "fit", "crop"};

// A file that cannot be opened reads as empty.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A list of strings each ended by a NUL, as /proc gives a process's
// arguments and environment.
std::vector<std::string> Values(const std::filesystem::path& file) {
    std::vector<std::string> arguments;
    const std::string text = ReadAll(file);
    size_t start = 0;
    // For example "a\0b\0" gives {"a", "b"}; a last piece without a NUL is kept too, and an empty
    // file gives no entries.
    while (start < text.size()) {
        const auto end = text.find('\0', start);
        arguments.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return arguments;
}

// A value as the settings file holds it (GLib's key files, Qt's ini files):
// quotes around it go, and escapes such as "\n" for a line break in a file
// name mean their character.
std::string SettingValue(std::string_view raw) {
    // For example "a\sb" in quotes becomes "a b". An unknown escape keeps the character after the
    // backslash, so a doubled backslash becomes one, and a backslash at the very end stays as it
    // is.
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
        raw = raw.substr(1, raw.size() - 2);
    }
    std::string value;
    for (size_t k = 0; k < raw.size(); ++k) {
        if (raw[k] != '\\' || k + 1 == raw.size()) {
            value += raw[k];
            continue;
        }
        switch (raw[++k]) {
        case 'n':
            value += '\n';
            break;
        case 't':
            value += '\t';
            break;
        case 'r':
            value += '\r';
            break;
        case 's':
            value += ' ';
            break;
        default:
            value += raw[k];
        }
    }
    return value;
}

} // namespace

// program_ is both the name matched against each process's comm file and the command Hand runs.
PcmanfmDesktop::PcmanfmDesktop(Flavor flavor, X11RootDesktop root)
    : flavor_(flavor), program_(flavor == Flavor::Qt ? "pcmanfm-qt" : "pcmanfm"), root_(std::move(root)) {}

std::string PcmanfmDesktop::ModeOf(int position) const {
    const auto& modes = flavor_ == Flavor::Qt ? kQtModes : kGtkModes;
    // Positions outside 0 to 4 fall back to center.
    return position >= 0 && position < 5 ? modes[static_cast<size_t>(position)] : modes[0];
}

std::optional<std::string> PcmanfmDesktop::RunningProfile() const {
    const char* display = std::getenv("DISPLAY");
    // Without a DISPLAY there is nothing to match a process against, so every caller falls back to
    // the root window.
    if (display == nullptr || display[0] == '\0') {
        return std::nullopt;
    }
    std::error_code error;
    // An unreadable /proc gives no entries through error; entries that are not processes give no
    // comm text and are skipped.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        struct stat info {};
        // Only processes owned by the effective user count.
        if (::stat(entry.path().c_str(), &info) != 0 || info.st_uid != ::geteuid()) {
            continue;
        }
        std::string name = ReadAll(entry.path() / "comm");
        if (!name.empty() && name.back() == '\n') {
            name.pop_back();
        }
        if (name != program_) {
            continue;
        }
        // Ours only when it draws on our display: the same user may have
        // another session elsewhere, whose program would not take our picture
        // and whose command line would wait for a desktop of its own.
        const auto environment = Values(entry.path() / "environ");
        if (std::find(environment.begin(), environment.end(), std::string("DISPLAY=") + display) == environment.end()) {
            continue;
        }
        const auto arguments = Values(entry.path() / "cmdline");
        bool desktop = false;
        std::string profile = "default";
        // Index 0 is the program itself. For example, pcmanfm-qt --desktop --profile=lxqt gives
        // lxqt; with no profile argument the profile is "default".
        for (size_t k = 1; k < arguments.size(); ++k) {
            const std::string& argument = arguments[k];
            if (argument == "--desktop") {
                desktop = true;
            } else if (argument.starts_with("--profile=")) {
                profile = argument.substr(10);
            } else if ((argument == "--profile" || argument == "-p") && k + 1 < arguments.size()) {
                profile = arguments[++k];
            }
        }
        // A process without --desktop does not draw the wallpaper, so the search goes on; the
        // first desktop process found wins.
        if (desktop) {
            return profile;
        }
    }
    return std::nullopt;
}

std::filesystem::path PcmanfmDesktop::SettingsFile(const std::string& profile) const {
    const std::filesystem::path base = XdgConfigHome();
    // With no config folder the path is empty, which reads as an empty file, so Settings then
    // finds nothing.
    if (base.empty()) {
        return {};
    }
    return flavor_ == Flavor::Qt ? base / "pcmanfm-qt" / profile / "settings.conf"
                                 : base / "pcmanfm" / profile / "desktop-items-0.conf";
}

std::pair<std::string, std::string> PcmanfmDesktop::Settings(const std::string& profile) const {
    const std::string wallpaperKey = flavor_ == Flavor::Qt ? "Wallpaper=" : "wallpaper=";
    const std::string modeKey = flavor_ == Flavor::Qt ? "WallpaperMode=" : "wallpaper_mode=";
    std::pair<std::string, std::string> found;
    const std::string text = ReadAll(SettingsFile(profile));
    size_t start = 0;
    // Lines are matched from their first character with no regard to sections; when a key appears
    // more than once, the last one wins.
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string_view line = std::string_view(text).substr(start, end - start);
        if (line.starts_with(wallpaperKey)) {
            found.first = SettingValue(line.substr(wallpaperKey.size()));
        } else if (line.starts_with(modeKey)) {
            found.second = SettingValue(line.substr(modeKey.size()));
        }
        start = end + 1;
    }
    return found;
}

bool PcmanfmDesktop::HoldsAsWritten(const std::string& profile, const std::string& picture) const {
    // pcmanfm 1.3 writes a line break in a file name into its settings as it is.
    const std::string key = flavor_ == Flavor::Qt ? "Wallpaper=" : "wallpaper=";
    // The match includes the trailing line break, so a picture whose name is the start of a longer
    // stored name does not count, and a line break inside the name is matched raw where Settings
    // would split it.
    return ReadAll(SettingsFile(profile)).find(key + picture + "\n") != std::string::npos;
}

bool PcmanfmDesktop::Hand(const std::string& profile, const std::string& picture, const std::string& mode) {
    std::vector<std::string> argv = {program_, "--profile", profile};
    if (!picture.empty()) {
        argv.push_back("--set-wallpaper");
        argv.push_back(picture);
    }
    // A mode the settings hold that the command does not know is left as it is.
    const auto& modes = flavor_ == Flavor::Qt ? kQtModes : kGtkModes;
    // color is accepted alongside the modes of the positions.
    bool known = mode == "color";
    for (const char* name : modes) {
        known = known || mode == name;
    }
    if (known) {
        argv.push_back("--wallpaper-mode");
        argv.push_back(mode);
    }
    // With neither a picture nor a known mode the command would change nothing, so it is not run
    // and the call fails.
    return argv.size() > 3 && ProcessRunner::Run(argv).Succeeded();
}

SetOutcome PcmanfmDesktop::Apply(const std::filesystem::path& image, int position) {
    const auto profile = RunningProfile();
    if (!profile) {
        return root_.Apply(image, position);
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(image, error);
    // A path starting with '-' would be read as an option on the command line, so it is refused.
    if (error || absolute.native().empty() || absolute.native().front() == '-') {
        return SetOutcome::Refused;
    }
    if (!Hand(*profile, absolute.native(), ModeOf(position))) {
        return SetOutcome::Refused;
    }
    // Taken once the program has stored it: until then a look at its state
    // (the mark of what is on show) would still find the picture before.
    for (int tries = 0; tries < 100; ++tries) {
        // Checked up to 100 times, 50 ms apart, so about five seconds pass before the picture
        // counts as refused; either the unescaped read or the raw match is enough.
        if (Settings(*profile).first == absolute.native() || HoldsAsWritten(*profile, absolute.native())) {
            return SetOutcome::Set;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return SetOutcome::Refused;
}

std::vector<ScreenArea> PcmanfmDesktop::Screens() {
    // While the program runs the list is empty, so callers hand one picture for all screens.
    return RunningProfile() ? std::vector<ScreenArea>{} : root_.Screens();
}

SetOutcome PcmanfmDesktop::ApplyEach(const std::vector<std::filesystem::path>& images, int position) {
    // An empty list has no picture to set and is refused; while the program runs, only the first
    // image is used, for every screen.
    if (images.empty()) {
        return SetOutcome::Refused;
    }
    // The program may have started since the screens were counted.
    return RunningProfile() ? Apply(images.front(), position) : root_.ApplyEach(images, position);
}

bool PcmanfmDesktop::GetWallpaper(WString* path, std::uint32_t* style) {
    const auto profile = RunningProfile();
    if (!profile) {
        return root_.GetWallpaper(path, style);
    }
    const auto [picture, mode] = Settings(*profile);
    // A profile with no picture set reports no wallpaper rather than an empty path.
    if (picture.empty()) {
        return false;
    }
    *path = PathToText(std::filesystem::path(picture));
    *style = 0;
    // A mode with no position, such as color or a name the settings hold that is not in the table,
    // leaves the style at 0, center.
    for (int position = 0; position < 5; ++position) {
        if (mode == ModeOf(position)) {
            *style = static_cast<std::uint32_t>(position);
        }
    }
    return true;
}

std::optional<std::string> PcmanfmDesktop::Capture(const std::filesystem::path& folder) {
    const auto profile = RunningProfile();
    if (!profile) {
        const auto state = root_.Capture(folder);
        // The root state is wrapped as two fields and the program's state below as four: tag,
        // profile, picture and mode. folder is not used for the program's state.
        return state ? std::optional(FieldList::Join({kRoot, *state})) : std::nullopt;
    }
    const auto [picture, mode] = Settings(*profile);
    return FieldList::Join({kHanded, *profile, picture, mode});
}

std::optional<std::string> PcmanfmDesktop::Mark() {
    const auto profile = RunningProfile();
    if (!profile) {
        const auto mark = root_.Mark();
        return mark ? std::optional(FieldList::Join({kRoot, *mark})) : std::nullopt;
    }
    // While the program runs, the mark is the same four fields Capture gives, so a change of
    // picture or mode changes it.
    return Capture({});
}

bool PcmanfmDesktop::Put(std::string_view state, const std::filesystem::path& folder) {
    const auto fields = FieldList::Split(state);
    // The tag together with the field count picks the way back; anything else is refused.
    if (fields && fields->size() == 2 && (*fields)[0] == kRoot) {
        return root_.Put((*fields)[1], folder);
    }
    // The saved profile is passed back to Hand as is. An empty saved picture means only the mode
    // is set, and if neither is usable Put fails.
    if (!fields || fields->size() != 4 || (*fields)[0] != kHanded) {
        return false;
    }
    // The program may have been started again meanwhile, with the same profile.
    return Hand((*fields)[1], (*fields)[2], (*fields)[3]);
}

} // namespace zarvo

/*
 * Sets and reads the XFCE desktop picture by running xfconf-query on the xfce4-desktop channel,
 * where each ".../monitorNAME/workspaceN" folder holds one last-image and one image-style
 * property. Targets gathers the folders into a std::set from three sources: the screen source's
 * monitors plus "screen", the connected RandR outputs and workspace count asked of the X server,
 * and every matching property the channel already lists. Write gives each folder the picture of
 * its monitor's screen and one shared style, and both Apply and ApplyEach end there. Capture
 * records each such property's type, presence and value, and Put writes those back or removes the
 * ones that were absent.
 */
#include "platform/linux/desktops/XfceDesktop.h"

#include "common/PathText.h"
#include "platform/linux/desktops/FieldList.h"
#include "platform/linux/desktops/ProcessRunner.h"
#include "platform/linux/desktops/X11Screens.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>
#include <optional>
#include <set>

namespace zarvo {

namespace {

constexpr char kChannel[] = "xfce4-desktop";
// Parts of every target folder, kScreen + name + kWorkspace + N, e.g.
// "/backdrop/screen0/monitorHDMI-1/workspace0".
constexpr std::string_view kScreen = "/backdrop/screen0/monitor";
constexpr std::string_view kWorkspace = "/workspace";
constexpr char kLastImage[] = "/last-image";
constexpr char kImageStyle[] = "/image-style";
// xfdesktop's name for the whole screen where RandR gives no output names.
constexpr char kWholeScreen[] = "screen";
// Presence flags in the captured state: Put rewrites a property flagged kPresent and removes one
// flagged otherwise if it exists now.
constexpr char kPresent[] = "1";
constexpr char kAbsent[] = "0";

// 1 centered, 2 tiled, 3 stretched, 4 scaled, 5 zoomed
constexpr int kStyles[] = {1, 2, 3, 4, 5};

// A property that Capture, Put and the listing parse in Targets all handle, with the xfconf-query
// type it is written as.
struct Property {
    const char* suffix;
    const char* type;
};
constexpr Property kProperties[] = {{kLastImage, "string"}, {kImageStyle, "int"}};

// Reads one property; callers take nullopt as the property being absent, and Put uses it as an
// existence test.
std::optional<std::string> Query(const std::string& property) {
    auto result = ProcessRunner::Run({"xfconf-query", "-c", kChannel, "-p", property});
    if (!result.Succeeded()) {
        return std::nullopt;
    }
    // xfconf-query ends the value with one newline of its own.
    if (!result.output.empty() && result.output.back() == '\n') {
        result.output.pop_back();
    }
    return result.output;
}

// -n with -t lets xfconf-query create a missing property with that type, so a fresh profile gets
// the properties too.
bool WriteProperty(const std::string& property, const char* type, const std::string& value) {
    // The value is one argument of its own after -s, so it can never be
    // taken for an option.
    return ProcessRunner::Run({"xfconf-query", "-c", kChannel, "-p", property, "-n", "-t", type, "-s", value})
        .Succeeded();
}

// Connected outputs' names and the number of workspaces, from the X server.
void AskDisplay(const std::string& displayName, std::set<std::string>* monitors, int* workspaces) {
    // When the display cannot be opened both outputs are left as they are, so the caller's names
    // and its default of one workspace stand.
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (display == nullptr) {
        return;
    }
    const Window root = DefaultRootWindow(display);
    int eventBase = 0;
    int errorBase = 0;
    // Without RandR no output names are added; "screen" and the source's monitors still cover that
    // case.
    if (XRRQueryExtension(display, &eventBase, &errorBase)) {
        if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root)) {
            for (int k = 0; k < resources->noutput; ++k) {
                if (XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[k])) {
                    if (info->connection == RR_Connected && info->name != nullptr) {
                        // nameLen bounds the copy instead of the terminator.
                        monitors->insert(std::string(info->name, static_cast<size_t>(info->nameLen)));
                    }
                    XRRFreeOutputInfo(info);
                }
            }
            XRRFreeScreenResources(resources);
        }
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Only a single 32-bit CARDINAL is taken; a missing property or another type or length leaves
    // the workspace count unchanged.
    if (XGetWindowProperty(display, root, XInternAtom(display, "_NET_NUMBER_OF_DESKTOPS", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 1 && data != nullptr) {
        // Xlib returns format-32 data as an array of long, so the value is read as a long.
        const long number = *reinterpret_cast<long*>(data);
        // Counts outside 1..64 are ignored, which caps the folders written per name at 64.
        if (number > 0 && number <= 64) {
            *workspaces = static_cast<int>(number);
        }
    }
    // data can be allocated even when the checks above failed, so it is freed on every path.
    if (data != nullptr) {
        XFree(data);
    }
    XCloseDisplay(display);
}

// The monitor's name in a ".../monitorNAME/workspaceN" folder; nothing for another folder.
std::optional<std::string> MonitorOf(const std::string& target) {
    // rfind takes the last "/workspace": ".../monitorHDMI-1/workspace0" gives "HDMI-1", and
    // ".../monitor/workspace0" gives an empty name.
    const auto workspace = target.rfind(kWorkspace);
    if (!target.starts_with(kScreen) || workspace == std::string::npos || workspace < kScreen.size()) {
        return std::nullopt;
    }
    return target.substr(kScreen.size(), workspace - kScreen.size());
}

} // namespace

// displayName_ is declared before screens_, so it is already set when the default source captures
// its copy; SetScreenSource can replace that source later.
XfceDesktop::XfceDesktop(std::string displayName)
    : displayName_(std::move(displayName)), screens_([display = displayName_] { return X11ScreensOf(display); }) {}

// Position 0..4 maps to xfdesktop's style, e.g. 2 gives 3 (stretched); any other position gives 1
// (centered).
int XfceDesktop::ImageStyleOf(int position) {
    return position >= 0 && position < 5 ? kStyles[position] : kStyles[0];
}

// Inverse of ImageStyleOf: style 4 gives position 3, and a style not in kStyles gives 0.
int XfceDesktop::PositionOf(int imageStyle) {
    for (int k = 0; k < 5; ++k) {
        if (kStyles[k] == imageStyle) {
            return k;
        }
    }
    return 0;
}

std::vector<ScreenArea> XfceDesktop::NamedMonitors() const {
    // A cleared source yields no monitors.
    auto monitors = screens_ ? screens_() : std::vector<ScreenArea>{};
    for (const ScreenArea& monitor : monitors) {
        // A name that would take the property to another folder is none.
        if (monitor.name.empty() || monitor.name.find('/') != std::string::npos) {
            // One bad name empties the whole list, so Write then gives every folder the first
            // picture.
            return {};
        }
    }
    return monitors;
}

std::vector<ScreenArea> XfceDesktop::Screens() {
    return OrderScreens(NamedMonitors());
}

std::vector<std::string> XfceDesktop::Targets(const std::vector<ScreenArea>& monitors) const {
    // kWholeScreen and the source's names first; AskDisplay adds the connected outputs and may
    // raise the count from its default of 1.
    std::set<std::string> names{kWholeScreen};
    for (const ScreenArea& monitor : monitors) {
        names.insert(monitor.name);
    }
    int workspaces = 1;
    AskDisplay(displayName_, &names, &workspaces);
    std::set<std::string> targets;
    for (const auto& monitor : names) {
        for (int workspace = 0; workspace < workspaces; ++workspace) {
            // Every name gets every workspace index: 3 names and 4 workspaces give 12 folders,
            // before those already listed.
            targets.insert(std::string(kScreen) + monitor + std::string(kWorkspace) + std::to_string(workspace));
        }
    }
    // Whatever xfdesktop wrote itself, for monitors not connected now too.
    const auto list = ProcessRunner::Run({"xfconf-query", "-c", kChannel, "-l"});
    // Walks the -l listing line by line, and a failed listing adds nothing; a line under
    // /backdrop/ ending in a known suffix adds its folder, e.g. ".../workspace1/last-image" adds
    // ".../workspace1".
    size_t start = 0;
    while (list.Succeeded() && start < list.output.size()) {
        auto end = list.output.find('\n', start);
        if (end == std::string::npos) {
            end = list.output.size();
        }
        const std::string_view line = std::string_view(list.output).substr(start, end - start);
        for (const auto& property : kProperties) {
            const std::string_view suffix = property.suffix;
            if (line.size() > suffix.size() && line.starts_with("/backdrop/") && line.ends_with(suffix)) {
                targets.insert(std::string(line.substr(0, line.size() - suffix.size())));
            }
        }
        start = end + 1;
    }
    // The set drops duplicates between the three sources and sorts the folders, which gives the
    // stable order.
    return {targets.begin(), targets.end()};
}

SetOutcome XfceDesktop::Write(const std::vector<ScreenArea>& monitors, const std::vector<std::filesystem::path>& images,
                              int position) {
    // Pictures follow screen order, while pictureOf still looks monitors up by name in the list as
    // given.
    const std::vector<ScreenArea> ordered = OrderScreens(monitors);
    std::vector<std::filesystem::path> absolutes;
    // Only as many images as there are screens, at least one, are kept; one path that cannot be
    // made absolute refuses the call before anything is written.
    for (std::size_t i = 0; i < images.size() && i < std::max<std::size_t>(ordered.size(), 1); ++i) {
        std::error_code error;
        absolutes.push_back(std::filesystem::absolute(images[i], error));
        if (error) {
            return SetOutcome::Refused;
        }
    }
    if (absolutes.empty()) {
        return SetOutcome::Refused;
    }
    // Returns a reference into absolutes, which stays unchanged for the rest of the call.
    const auto pictureOf = [&](const std::string& target) -> const std::filesystem::path& {
        const auto name = MonitorOf(target);
        for (const ScreenArea& monitor : monitors) {
            if (name && monitor.name == *name) {
                const int screen = PictureScreenOf(ordered, monitor);
                // The screen index, clamped at 0, wraps over the kept pictures: with 3 screens and
                // 2 images, screen 2 takes images[0].
                return absolutes[static_cast<std::size_t>(std::max(screen, 0)) % absolutes.size()];
            }
        }
        // Folders of monitors not in the list, of "screen" and of any folder MonitorOf cannot read
        // take the first picture.
        return absolutes.front();
    };
    const std::string style = std::to_string(ImageStyleOf(position));
    bool all = true;
    for (const auto& target : Targets(monitors)) {
        // all stays on the right of &&, so every write is still tried after one fails, and Set
        // needs all of them to succeed.
        all = WriteProperty(target + kLastImage, "string", pictureOf(target).native()) && all;
        all = WriteProperty(target + kImageStyle, "int", style) && all;
    }
    // Failures while xfconf-query cannot even start mean there is no XFCE tool to reach, reported
    // as NoDesktop rather than Refused.
    if (!all && !ProcessRunner::Run({"xfconf-query", "--version"}).started) {
        return SetOutcome::NoDesktop;
    }
    return all ? SetOutcome::Set : SetOutcome::Refused;
}

SetOutcome XfceDesktop::Apply(const std::filesystem::path& image, int position) {
    return Write(NamedMonitors(), {image}, position);
}

SetOutcome XfceDesktop::ApplyEach(const std::vector<std::filesystem::path>& images, int position) {
    if (images.empty()) {
        return SetOutcome::Refused;
    }
    return Write(NamedMonitors(), images, position);
}

bool XfceDesktop::GetWallpaper(WString* path, std::uint32_t* style) {
    const std::vector<ScreenArea> monitors = NamedMonitors();
    std::vector<std::string> targets = Targets(monitors);
    // The first ordered screen's workspace0 folder is put in front of the sorted targets, so it is
    // read first.
    if (const auto ordered = OrderScreens(monitors); !ordered.empty()) {
        targets.insert(targets.begin(), std::string(kScreen) + ordered.front().name + std::string(kWorkspace) + "0");
    }
    // The first folder with a readable last-image wins.
    for (const auto& target : targets) {
        const auto file = Query(target + kLastImage);
        if (!file) {
            continue;
        }
        const auto imageStyle = Query(target + kImageStyle);
        int position = 0;
        // A style that is missing, empty or not wholly a decimal number leaves position 0; "4"
        // gives position 3.
        if (imageStyle && !imageStyle->empty()) {
            char* stop = nullptr;
            const long value = std::strtol(imageStyle->c_str(), &stop, 10);
            if (*stop == '\0') {
                position = PositionOf(static_cast<int>(value));
            }
        }
        *path = PathToText(std::filesystem::path(*file));
        *style = static_cast<std::uint32_t>(position);
        return true;
    }
    return false;
}

std::optional<std::string> XfceDesktop::Capture(const std::filesystem::path&) {
    // When xfconf-query cannot start there is no state to capture, so nullopt rather than an empty
    // list.
    if (!ProcessRunner::Run({"xfconf-query", "-c", kChannel, "-l"}).started) {
        return std::nullopt;
    }
    std::vector<std::string> fields;
    for (const auto& target : Targets(NamedMonitors())) {
        for (const auto& property : kProperties) {
            const std::string name = target + property.suffix;
            const auto value = Query(name);
            // Four fields per property, in the order Put reads them: name, type, presence flag,
            // and the value or an empty string.
            fields.push_back(name);
            fields.push_back(property.type);
            fields.push_back(value ? kPresent : kAbsent);
            fields.push_back(value.value_or(std::string()));
        }
    }
    return FieldList::Join(fields);
}

bool XfceDesktop::Put(std::string_view state, const std::filesystem::path&) {
    const auto fields = FieldList::Split(state);
    // A state that does not split or is not whole groups of four is rejected before anything is
    // written.
    if (!fields || fields->size() % 4 != 0) {
        return false;
    }
    bool all = true;
    for (size_t k = 0; k < fields->size(); k += 4) {
        const std::string& name = (*fields)[k];
        // As in Write, later steps still run after a failure, and the result says whether every
        // step succeeded.
        if ((*fields)[k + 2] == kPresent) {
            all = WriteProperty(name, (*fields)[k + 1].c_str(), (*fields)[k + 3]) && all;
        } else if (Query(name)) {
            // It did not exist before: gone again, so xfdesktop falls back as it did.
            all = ProcessRunner::Run({"xfconf-query", "-c", kChannel, "-p", name, "-r"}).Succeeded() && all;
        }
    }
    return all;
}

} // namespace zarvo

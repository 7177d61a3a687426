/*
 * Reads, sets, saves and restores the KDE Plasma wallpaper by sending JavaScript to plasmashell's
 * evaluateScript method over D-Bus. It uses dbus-send or, when that cannot be started, the first
 * qdbus tool that can. Apply writes one image and fill mode into the org.kde.image plugin of every
 * desktop, while GetWallpaper reads them from the first desktop only. Capture prints each
 * desktop's wallpaper plugin and configuration groups as JSON, and Put feeds that JSON back,
 * matched by desktop id. Text placed into scripts goes through JsString::Quote, and positions map
 * to fill modes by index in kFillModes.
 */
#include "platform/linux/PlasmaDesktop.h"

#include "common/PathText.h"
#include "platform/linux/FileUri.h"
#include "platform/linux/JsString.h"
#include "platform/linux/ProcessRunner.h"

#include <array>
#include <cstdlib>

namespace zarvo {

namespace {

// center, tile, stretch, fit (PreserveAspectFit), fill (PreserveAspectCrop)
constexpr std::array<int, 5> kFillModes = {6, 3, 0, 1, 2};

// Prints the fill mode and the image on two lines, fill mode first; GetWallpaper splits the output
// at the first newline.
constexpr char kGetScript[] = "var d = desktops()[0];"
                              "d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];"
                              "print(d.readConfig(\"FillMode\") + \"\\n\" + d.readConfig(\"Image\"));";

// For each desktop, saves the active plugin's settings and, when that plugin is not org.kde.image,
// the image plugin's settings too. Put can then restore both the active plugin and the image
// settings that Apply overwrites.
constexpr char kCaptureScript[] = "var saved = [];"
                                  "var all = desktops();"
                                  "for (var i = 0; i < all.length; i++) {"
                                  " var d = all[i];"
                                  " var entry = {id: d.id, plugin: d.wallpaperPlugin, groups: {}};"
                                  " var plugins = [d.wallpaperPlugin];"
                                  " if (d.wallpaperPlugin != \"org.kde.image\") plugins.push(\"org.kde.image\");"
                                  " for (var p = 0; p < plugins.length; p++) {"
                                  "  d.currentConfigGroup = [\"Wallpaper\", plugins[p], \"General\"];"
                                  "  var config = {};"
                                  "  var keys = d.configKeys;"
                                  "  for (var k = 0; k < keys.length; k++) config[keys[k]] = d.readConfig(keys[k]);"
                                  "  entry.groups[plugins[p]] = config;"
                                  " }"
                                  " saved.push(entry);"
                                  "}"
                                  "print(JSON.stringify(saved));";

// The captured JSON is handed back as a string literal and parsed by the shell.
constexpr char kPutScript[] = "var all = desktops();"
                              "for (var i = 0; i < all.length; i++) {"
                              " var d = all[i];"
                              " for (var s = 0; s < saved.length; s++) {"
                              "  if (saved[s].id != d.id) continue;"
                              "  d.wallpaperPlugin = saved[s].plugin;"
                              "  for (var plugin in saved[s].groups) {"
                              "   d.currentConfigGroup = [\"Wallpaper\", plugin, \"General\"];"
                              "   var config = saved[s].groups[plugin];"
                              "   for (var key in config) d.writeConfig(key, config[key]);"
                              "  }"
                              " }"
                              "}";

// plasmashell answers through whichever D-Bus client the system has.
ProcessRunner::Result Evaluate(const std::string& script) {
    // The whole script travels as one D-Bus string argument. Only a dbus-send that could not be
    // started moves on to the qdbus tools; one that ran and failed is returned as it is.
    auto result = ProcessRunner::Run({"dbus-send", "--session", "--dest=org.kde.plasmashell", "--type=method_call",
                                      "--print-reply=literal", "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript",
                                      "string:" + script});
    if (result.started) {
        return result;
    }
    for (const char* qdbus : {"qdbus6", "qdbus-qt6", "qdbus", "qdbus-qt5"}) {
        result = ProcessRunner::Run(
            {qdbus, "org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript", script});
        if (result.started) {
            return result;
        }
    }
    // When no client could be started, this is the last attempt's result, with started false,
    // which callers read as no desktop.
    return result;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

// Out-of-range positions get the fill mode of position 0, and PositionOf maps fill modes missing
// from the table back to position 0.
int PlasmaDesktop::FillModeOf(int position) {
    return position >= 0 && position < static_cast<int>(kFillModes.size()) ? kFillModes[position] : kFillModes[0];
}

int PlasmaDesktop::PositionOf(int fillMode) {
    for (size_t k = 0; k < kFillModes.size(); ++k) {
        if (kFillModes[k] == fillMode) {
            return static_cast<int>(k);
        }
    }
    return 0;
}

std::string PlasmaDesktop::SetScript(const std::string& imageUri, int fillMode) {
    // The image URI is the only text in the script and it is quoted; the fill mode is written as a
    // decimal number.
    return "var image = " + JsString::Quote(imageUri) + ";" + "var fillMode = " + std::to_string(fillMode) +
           ";"
           "var all = desktops();"
           "for (var i = 0; i < all.length; i++) {"
           " var d = all[i];"
           " d.wallpaperPlugin = \"org.kde.image\";"
           " d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];"
           " d.writeConfig(\"Image\", image);"
           " d.writeConfig(\"FillMode\", fillMode);"
           "}";
}

SetOutcome PlasmaDesktop::Apply(const std::filesystem::path& image, int position) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(image, error);
    if (error) {
        return SetOutcome::Refused;
    }
    // Plasma is given the image as a file URI built from the absolute path.
    const auto result = Evaluate(SetScript(FileUri::FromPath(absolute.native()), FillModeOf(position)));
    // A client that ran but failed means the shell refused; no client started means no Plasma
    // session.
    return result.Succeeded() ? SetOutcome::Set : result.started ? SetOutcome::Refused : SetOutcome::NoDesktop;
}

bool PlasmaDesktop::GetWallpaper(WString* path, std::uint32_t* style) {
    const auto result = Evaluate(kGetScript);
    if (!result.Succeeded()) {
        return false;
    }
    const std::string_view output = Trim(result.output);
    const auto newline = output.find('\n');
    if (newline == std::string_view::npos) {
        return false;
    }
    const std::string mode(Trim(output.substr(0, newline)));
    const std::string_view image = Trim(output.substr(newline + 1));
    std::string file;
    // The image may be stored as a plain absolute path or as a file URI; anything ToPath cannot
    // turn into a local path fails the read.
    if (!image.empty() && image.front() == '/') {
        file = image;
    } else if (const auto local = FileUri::ToPath(image)) {
        file = *local;
    } else {
        return false;
    }
    char* stop = nullptr;
    // An empty or non-numeric mode is treated as 2. For example, "1" gives position 3 and "abc"
    // gives position 4.
    const long fillMode = std::strtol(mode.c_str(), &stop, 10);
    // Plasma's own default when no fill mode was ever written is PreserveAspectCrop.
    *style = static_cast<std::uint32_t>(PositionOf(mode.empty() || *stop != '\0' ? 2 : static_cast<int>(fillMode)));
    *path = PathToText(std::filesystem::path(file));
    return true;
}

std::optional<std::string> PlasmaDesktop::Capture(const std::filesystem::path&) {
    const auto result = Evaluate(kCaptureScript);
    if (!result.Succeeded()) {
        return std::nullopt;
    }
    const std::string_view json = Trim(result.output);
    // Output that does not start with '[' is not the JSON array the script prints, so nothing is
    // captured.
    if (json.empty() || json.front() != '[') {
        return std::nullopt;
    }
    return std::string(json);
}

bool PlasmaDesktop::Put(std::string_view state) {
    // The state is placed in the script as a quoted string and parsed by the shell, so it never
    // runs as script text; this defines saved before kPutScript reads it.
    return Evaluate("var saved = JSON.parse(" + JsString::Quote(state) + ");" + kPutScript).Succeeded();
}

} // namespace zarvo

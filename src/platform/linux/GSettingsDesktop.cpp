/*
 * Reads and sets the desktop wallpaper of GNOME, Cinnamon and MATE by running the gsettings tool,
 * one process per key. The flavor chosen at construction fixes the schema and, through Keys, the
 * keys touched: a picture key, on GNOME also picture-uri-dark, and picture-options. Values go out
 * as GVariant string literals. Capture saves each key with its printed value as a field list, and
 * Put hands those printed values back to gsettings unchanged. Wallpaper positions are indexes into
 * the option names.
 */
#include "platform/linux/GSettingsDesktop.h"

#include "common/PathText.h"
#include "platform/linux/FieldList.h"
#include "platform/linux/FileUri.h"
#include "platform/linux/GVariantText.h"
#include "platform/linux/ProcessRunner.h"

#include <array>

namespace zarvo {

namespace {

// The index is the position used by OptionName and PositionOf. Out-of-range positions and unknown
// names both fall back to index 0, "centered".
constexpr std::array<const char*, 5> kOptionNames = {"centered", "wallpaper", "stretched", "scaled", "zoom"};

// The value as gsettings prints it: GVariant text that "gsettings set" takes back.
std::optional<std::string> GetPrinted(const std::string& schema, const std::string& key) {
    auto result = ProcessRunner::Run({"gsettings", "get", schema, key});
    if (!result.Succeeded()) {
        return std::nullopt;
    }
    // Only one trailing newline is cut. The printed text is otherwise kept as is, so Put can set
    // it back verbatim.
    if (!result.output.empty() && result.output.back() == '\n') {
        result.output.pop_back();
    }
    return result.output;
}

std::optional<std::string> Get(const std::string& schema, const std::string& key) {
    const auto printed = GetPrinted(schema, key);
    return printed ? GVariantText::Unquote(*printed) : std::nullopt;
}

} // namespace

GSettingsDesktop::GSettingsDesktop(Flavor flavor) : flavor_(flavor) {
    switch (flavor) {
    case Flavor::Gnome:
        schema_ = "org.gnome.desktop.background";
        break;
    case Flavor::Cinnamon:
        schema_ = "org.cinnamon.desktop.background";
        break;
    case Flavor::Mate:
        schema_ = "org.mate.background";
        break;
    }
}

std::string GSettingsDesktop::OptionName(int position) {
    return position >= 0 && position < static_cast<int>(kOptionNames.size()) ? kOptionNames[position] : kOptionNames[0];
}

int GSettingsDesktop::PositionOf(std::string_view optionName) {
    for (size_t k = 0; k < kOptionNames.size(); ++k) {
        if (optionName == kOptionNames[k]) {
            return static_cast<int>(k);
        }
    }
    return 0;
}

std::vector<std::string> GSettingsDesktop::Keys() const {
    switch (flavor_) {
    case Flavor::Gnome:
        // GNOME 42 and later show picture-uri-dark in dark mode; older schemas lack it.
        return {"picture-uri", "picture-uri-dark", "picture-options"};
    case Flavor::Cinnamon:
        return {"picture-uri", "picture-options"};
    case Flavor::Mate:
        break;
    }
    return {"picture-filename", "picture-options"};
}

SetOutcome GSettingsDesktop::Apply(const std::filesystem::path& image, int position) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(image, error);
    if (error) {
        return SetOutcome::Refused;
    }
    // MATE stores a plain file path in picture-filename; the other desktops store a file URI in
    // picture-uri.
    const std::string picture = flavor_ == Flavor::Mate ? absolute.native() : FileUri::FromPath(absolute.native());
    for (const auto& key : Keys()) {
        const bool options = key == "picture-options";
        const auto result = ProcessRunner::Run(
            {"gsettings", "set", schema_, key, GVariantText::Quote(options ? OptionName(position) : picture)});
        // If gsettings could not be started at all, the result is NoDesktop, and this check comes
        // before any refusal.
        if (!result.started) {
            return SetOutcome::NoDesktop;
        }
        // A failure on picture-uri-dark is ignored because some schemas lack that key. Any other
        // failed key returns at once, and the keys before it stay set.
        if (!result.Succeeded() && key != "picture-uri-dark") {
            return SetOutcome::Refused;
        }
    }
    return SetOutcome::Set;
}

std::optional<std::string> GSettingsDesktop::Capture(const std::filesystem::path&) {
    std::vector<std::string> fields;
    for (const auto& key : Keys()) {
        const auto value = GetPrinted(schema_, key);
        if (value) {
            fields.push_back(key);
            fields.push_back(*value);
        } else if (key != "picture-uri-dark") {
            return std::nullopt;
        }
    }
    return FieldList::Join(fields);
}

bool GSettingsDesktop::Put(std::string_view state) {
    const auto fields = FieldList::Split(state);
    // Fields come as key, value pairs, so an odd count means the state is malformed.
    if (!fields || fields->size() % 2 != 0) {
        return false;
    }
    bool all = true;
    for (size_t k = 0; k < fields->size(); k += 2) {
        // Every pair is attempted even after one fails; all only records whether each of them
        // succeeded.
        all = ProcessRunner::Run({"gsettings", "set", schema_, (*fields)[k], (*fields)[k + 1]}).Succeeded() && all;
    }
    return all;
}

bool GSettingsDesktop::GetWallpaper(WString* path, std::uint32_t* style) {
    const auto picture = Get(schema_, flavor_ == Flavor::Mate ? "picture-filename" : "picture-uri");
    if (!picture) {
        return false;
    }
    std::string file;
    // An empty value means no picture and passes through as an empty path rather than being parsed
    // as a URI.
    if (flavor_ == Flavor::Mate || picture->empty()) {
        file = *picture;
    } else if (const auto local = FileUri::ToPath(*picture)) {
        file = *local;
    } else {
        return false; // not a local file: nothing we could copy or put back
    }
    const auto options = Get(schema_, "picture-options");
    *path = PathToText(std::filesystem::path(file));
    *style = static_cast<std::uint32_t>(options ? PositionOf(*options) : 0);
    return true;
}

} // namespace zarvo

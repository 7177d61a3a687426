#include "platform/linux/desktops/GSettingsDesktop.h"

#include "common/PathText.h"
#include "platform/linux/desktops/FieldList.h"
#include "platform/linux/desktops/FileUri.h"

#include <array>
#include <memory>
#include <string_view>

// For the default backend: which store it is decides what a write needs.
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

namespace zarvo {

namespace {

constexpr std::array<const char*, 5> kOptionNames = {"centered", "wallpaper", "stretched", "scaled", "zoom"};

template <typename T, void (*Free)(T*)> struct Freer {
    void operator()(T* p) const { Free(p); }
};
using Variant = std::unique_ptr<GVariant, Freer<GVariant, g_variant_unref>>;
using SchemaKey = std::unique_ptr<GSettingsSchemaKey, Freer<GSettingsSchemaKey, g_settings_schema_key_unref>>;

// One schema's settings for the length of one call. GIO delivers change
// signals through the thread-default main context; here that is a context of
// our own that nobody iterates and that goes with the call, so no GLib
// callback ever runs inside the caller's loop (Qt's loop iterates GLib's
// default context on the user-interface thread).
class SchemaSettings {
public:
    explicit SchemaSettings(const std::string& schemaId) : context_(g_main_context_new()) {
        g_main_context_push_thread_default(context_);
        // Looked up first: g_settings_new aborts the program on a schema that is not installed.
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        schema_ = source != nullptr ? g_settings_schema_source_lookup(source, schemaId.c_str(), TRUE) : nullptr;
        if (schema_ == nullptr) {
            return;
        }
        // Backends are asked for by type name: with none installed GIO keeps
        // values in memory, where no desktop would ever see them.
        GSettingsBackend* backend = g_settings_backend_get_default();
        const std::string_view type = G_OBJECT_TYPE_NAME(backend);
        noStore_ = type == "GMemorySettingsBackend";
        if (type.starts_with("DConf")) {
            // dconf reaches its service over the shared session bus
            // connection, which by default ends the process with SIGTERM
            // once the bus goes. When the program ends is its own decision:
            // a lost bus is a failed write, reported as such.
            if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
                g_dbus_connection_set_exit_on_close(bus, FALSE);
                g_object_unref(bus);
            }
        }
        if (!noStore_) {
            settings_ = g_settings_new_full(schema_, backend, nullptr);
        }
        g_object_unref(backend);
    }
    ~SchemaSettings() {
        if (settings_ != nullptr) {
            g_object_unref(settings_);
        }
        if (schema_ != nullptr) {
            g_settings_schema_unref(schema_);
        }
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }
    SchemaSettings(const SchemaSettings&) = delete;
    SchemaSettings& operator=(const SchemaSettings&) = delete;

    bool Usable() const { return settings_ != nullptr; }
    // Why not: no settings store at all, rather than a schema that is not installed.
    bool NoStore() const { return noStore_; }
    bool Has(const std::string& key) const { return g_settings_schema_has_key(schema_, key.c_str()) != FALSE; }

    Variant Value(const std::string& key) const {
        return Has(key) ? Variant(g_settings_get_value(settings_, key.c_str())) : nullptr;
    }
    std::optional<std::string> Text(const std::string& key) const {
        const Variant value = Value(key);
        if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)) {
            return std::nullopt;
        }
        return std::string(g_variant_get_string(value.get(), nullptr));
    }
    // The value as GVariant text, with the type marked where the text alone would not tell it.
    std::optional<std::string> Printed(const std::string& key) const {
        const Variant value = Value(key);
        if (!value) {
            return std::nullopt;
        }
        gchar* text = g_variant_print(value.get(), TRUE);
        std::string printed(text);
        g_free(text);
        return printed;
    }

    // False for a key the schema lacks, a value of the wrong type or out of
    // the key's range, or a key locked against writing.
    bool Write(const std::string& key, GVariant* floating) {
        Variant value(g_variant_ref_sink(floating));
        if (!Has(key)) {
            return false;
        }
        const SchemaKey schemaKey(g_settings_schema_get_key(schema_, key.c_str()));
        if (!g_variant_is_of_type(value.get(), g_settings_schema_key_get_value_type(schemaKey.get())) ||
            !g_settings_schema_key_range_check(schemaKey.get(), value.get()) ||
            !g_settings_set_value(settings_, key.c_str(), value.get())) {
            return false;
        }
        written_.emplace_back(key, std::move(value));
        return true;
    }
    bool WriteText(const std::string& key, const std::string& text) {
        return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) &&
               Write(key, g_variant_new_string(text.c_str()));
    }
    bool WritePrinted(const std::string& key, const std::string& printed) {
        if (!Has(key)) {
            return false;
        }
        const SchemaKey schemaKey(g_settings_schema_get_key(schema_, key.c_str()));
        GVariant* value = g_variant_parse(g_settings_schema_key_get_value_type(schemaKey.get()), printed.c_str(),
                                          nullptr, nullptr, nullptr);
        return value != nullptr && Write(key, value);
    }

    // Waits until what was written has reached the store, then reads it back:
    // a store that cannot be reached (no session bus, no dconf service) takes
    // a write at first and drops it once it fails.
    bool Kept() {
        if (written_.empty()) {
            return true;
        }
        g_settings_sync();
        for (const auto& [key, value] : written_) {
            const Variant now = Value(key);
            if (!now || !g_variant_equal(now.get(), value.get())) {
                return false;
            }
        }
        return true;
    }

private:
    GMainContext* context_;
    GSettingsSchema* schema_ = nullptr;
    GSettings* settings_ = nullptr;
    bool noStore_ = false;
    std::vector<std::pair<std::string, Variant>> written_;
};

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
    return Write(image, OptionName(position));
}

SetOutcome GSettingsDesktop::ApplySpanned(const std::filesystem::path& layoutPicture) {
    return Write(layoutPicture, "spanned");
}

SetOutcome GSettingsDesktop::Write(const std::filesystem::path& image, const std::string& optionName) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(image, error);
    if (error) {
        return SetOutcome::Refused;
    }
    SchemaSettings settings(schema_);
    if (!settings.Usable()) {
        return settings.NoStore() ? SetOutcome::NoDesktop : SetOutcome::Refused;
    }
    const std::string picture = flavor_ == Flavor::Mate ? absolute.native() : FileUri::FromPath(absolute.native());
    for (const auto& key : Keys()) {
        const bool written = settings.WriteText(key, key == "picture-options" ? optionName : picture);
        if (!written && key != "picture-uri-dark") {
            return SetOutcome::Refused;
        }
    }
    return settings.Kept() ? SetOutcome::Set : SetOutcome::Refused;
}

std::optional<std::string> GSettingsDesktop::Capture(const std::filesystem::path&) {
    const SchemaSettings settings(schema_);
    if (!settings.Usable()) {
        return std::nullopt;
    }
    std::vector<std::string> fields;
    for (const auto& key : Keys()) {
        const auto value = settings.Printed(key);
        if (value) {
            fields.push_back(key);
            fields.push_back(*value);
        } else if (key != "picture-uri-dark") {
            return std::nullopt;
        }
    }
    return FieldList::Join(fields);
}

bool GSettingsDesktop::Put(std::string_view state, const std::filesystem::path&) {
    const auto fields = FieldList::Split(state);
    if (!fields || fields->size() % 2 != 0) {
        return false;
    }
    SchemaSettings settings(schema_);
    if (!settings.Usable()) {
        return false;
    }
    bool all = true;
    for (size_t k = 0; k < fields->size(); k += 2) {
        all = settings.WritePrinted((*fields)[k], (*fields)[k + 1]) && all;
    }
    return settings.Kept() && all;
}

bool GSettingsDesktop::GetWallpaper(WString* path, std::uint32_t* style) {
    const SchemaSettings settings(schema_);
    if (!settings.Usable()) {
        return false;
    }
    const auto picture = settings.Text(flavor_ == Flavor::Mate ? "picture-filename" : "picture-uri");
    if (!picture) {
        return false;
    }
    std::string file;
    if (flavor_ == Flavor::Mate || picture->empty()) {
        file = *picture;
    } else if (const auto local = FileUri::ToPath(*picture)) {
        file = *local;
    } else {
        return false; // not a local file: nothing we could copy or put back
    }
    const auto options = settings.Text("picture-options");
    *path = PathToText(std::filesystem::path(file));
    *style = static_cast<std::uint32_t>(options ? PositionOf(*options) : 0);
    return true;
}

} // namespace zarvo

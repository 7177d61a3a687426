/*
 * Reads and writes the Options dialog settings through one table that pairs each registry value
 * name with its member of ProgramOptions. Reading, writing and ProgramOptionFields all walk the
 * same five entries in the same order.
 */
#include "settings/ProgramOptions.h"

#include "settings/RegistryKey.h"
#include "settings/SettingsKeys.h"

namespace zarvo {

namespace {
constexpr ProgramOptionField kFields[] = {
    {keys::Formats, &ProgramOptions::Formats},     {keys::Watch, &ProgramOptions::Watch},
    {keys::Resume, &ProgramOptions::Resume},       {keys::OnWake, &ProgramOptions::OnWake},
    {keys::PerScreen, &ProgramOptions::PerScreen},
};
} // namespace

std::span<const ProgramOptionField> ProgramOptionFields() {
    return kFields;
}

ProgramOptions ReadProgramOptions(RegistryKey& key) {
    ProgramOptions options;
    for (const ProgramOptionField& field : kFields) {
        std::uint32_t value = 0;
        // Any error, not only a missing value, leaves that member at 0, and the loop goes on to
        // the next field.
        if (key.QueryDword(field.name, &value) == regerr::Success) {
            options.*field.field = value;
        }
    }
    return options;
}

ProgramOptions ReadStoredProgramOptions(Registry& registry) {
    RegistryKey key(registry);
    if (key.Open(hkey::CurrentUser, keys::Settings, access::Read) != regerr::Success) {
        return {};
    }
    return ReadProgramOptions(key);
}

bool WriteProgramOptions(RegistryKey& key, const ProgramOptions& options) {
    bool written = true;
    for (const ProgramOptionField& field : kFields) {
        // The call stands before `&& written`, so one failed write does not skip the rest: every
        // field is still tried.
        written = key.SetDword(field.name, options.*field.field) == regerr::Success && written;
    }
    return written;
}

} // namespace zarvo

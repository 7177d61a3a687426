/*
 * Reads the program's settings at start, or writes their defaults on a first start, through one
 * RegistryKey that the DirectoryList also uses. Each step reopens that key at another path, so
 * every read or write relies on the Open just before it. LoadOrCreateSettings drives the order and
 * sums the failures of every step.
 */
#include "settings/SettingsStore.h"

#include "settings/DirectoryList.h"
#include "settings/RegistryKey.h"
#include "settings/RunAtLogin.h"
#include "settings/SettingsKeys.h"

namespace zarvo {

namespace {
constexpr std::uint32_t ReadWrite = access::Read | access::Write;

// Ties a registry value name to the AppSettings member it fills, so reading and writing walk one
// table.
struct DwordField {
    const char16_t* name;
    std::uint32_t AppSettings::*field;
};

// The order in which the values are read and, on a first start, written.
constexpr DwordField StoredFields[] = {
    {keys::SubDir, &AppSettings::SubDir},   {keys::Loading, &AppSettings::Loading},
    {keys::Sort, &AppSettings::Sort},       {keys::Position, &AppSettings::Position},
    {keys::Minutes, &AppSettings::Minutes}, {keys::Hours, &AppSettings::Hours},
};
} // namespace

SettingsStore::SettingsStore(RegistryKey& key, DirectoryList& directories, WString programPath)
    : key_(key), directories_(directories), programPath_(std::move(programPath)) {}

bool SettingsStore::ReadRunOnLogin() {
    if (key_.Open(hkey::CurrentUser, keys::Run, access::Read) != regerr::Success) {
        return false;
    }
    WString value;
    if (key_.QueryString(keys::RunValue, &value, RunAtLogin::ValueCapacity) != regerr::Success) {
        return false;
    }
    return RunAtLogin::NamesProgram(value, programPath_);
}

// Precondition: key_ is already open at the settings key. Each value that fails to read counts
// one.
std::uint32_t SettingsStore::LoadSettings(AppSettings& settings) {
    std::uint32_t failures = 0;
    for (const auto& field : StoredFields) {
        if (key_.QueryDword(field.name, &(settings.*field.field)) != regerr::Success) {
            ++failures;
        }
    }
    return failures;
}

bool SettingsStore::CreateSettings(AppSettings& settings, std::uint32_t& failures) {
    if (key_.Open(hkey::CurrentUser, keys::Software, ReadWrite) != regerr::Success) {
        return false;
    }
    if (key_.CreateSubKeyWithDefault(keys::ProgramName, keys::DefaultText) != regerr::Success) {
        return false;
    }
    settings.Hours = 0;
    settings.Minutes = 3;
    // Defaults: an interval of 3 minutes; the other fields are written as settings holds them. A
    // failed open still counts each of the seven writes it prevents, so the count is then 8.
    const bool open = key_.Open(hkey::CurrentUser, keys::Settings, ReadWrite) == regerr::Success;
    failures += open ? 0 : 1;
    for (const auto& field : StoredFields) {
        failures += (open && key_.SetDword(field.name, settings.*field.field) == regerr::Success) ? 0 : 1;
    }
    failures += (open && key_.SetDword(keys::Version, SettingsLayoutVersion) == regerr::Success) ? 0 : 1;
    return true;
}

std::uint32_t SettingsStore::LoadOrCreateSettings(AppSettings& settings) {
    settings.RunOnLogin = ReadRunOnLogin() ? 1 : 0;
    std::uint32_t failures = 0;
    // ReadRunOnLogin left the key at the Run key, so the settings key is opened again here before
    // LoadSettings reads through it.
    if (key_.Open(hkey::CurrentUser, keys::Settings, ReadWrite) == regerr::Success) {
        failures += LoadSettings(settings);
        // Only when Dirs cannot be opened does this branch add failures, those that creating the
        // default directory returns.
        if (key_.Open(hkey::CurrentUser, keys::Dirs, ReadWrite) == regerr::Success) {
            directories_.LoadDirectories();
        } else {
            failures += directories_.CreateDefaultDirectory();
        }
    } else {
        std::uint32_t createFailures = 0;
        if (CreateSettings(settings, createFailures)) {
            failures += createFailures + directories_.CreateDefaultDirectory();
        }
    }
    return failures;
}

} // namespace zarvo

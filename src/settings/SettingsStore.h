#pragma once

#include "common/Text.h"
#include "settings/AppSettings.h"

#include <cstdint>

namespace zarvo {

class DirectoryList;
class RegistryKey;

// Reads the settings at start, or creates them with their defaults on a first
// start. Works through the main dialog's RegistryKey on the user-interface thread.
class SettingsStore {
public:
    SettingsStore(RegistryKey& key, DirectoryList& directories, WString programPath);

    // Whether the Run value starts this program with the start switch.
    bool ReadRunOnLogin();
    // The number of the six values that could not be read as REG_DWORD (0 to 6).
    std::uint32_t LoadSettings(AppSettings& settings);
    // False when the settings key could not be created (nothing else written then);
    // otherwise true, with each failed step added to failures.
    bool CreateSettings(AppSettings& settings, std::uint32_t& failures);
    // The failure count of the whole start-up sequence; anything but 0 is fatal.
    std::uint32_t LoadOrCreateSettings(AppSettings& settings);

private:
    RegistryKey& key_;
    DirectoryList& directories_;
    WString programPath_;
};

} // namespace zarvo

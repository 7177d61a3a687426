/*
 * Snapshots every value under the program's settings key and its folder-list key into one map, so
 * a test can compare a whole registry's contents at once.
 */
#pragma once

#include "platform/Registry.h"
#include "settings/SettingsKeys.h"

#include <map>
#include <utility>
#include <vector>

namespace zarvo::test {

// Every value under the program's key and its folder list, by key and name.
using ProgramValueMap = std::map<std::pair<WString, WString>, std::pair<std::uint32_t, std::vector<std::uint8_t>>>;

inline ProgramValueMap ProgramValues(Registry& registry) {
    ProgramValueMap values;
    for (const WStringView path : {WStringView(keys::Settings), WStringView(keys::Dirs)}) {
        RegKey key = 0;
        // A key that does not open is skipped, so its values are simply absent from the map.
        if (registry.Open(hkey::CurrentUser, path, access::Read, &key) != regerr::Success) {
            continue;
        }
        RegValue value;
        // Enumeration ends at the first index that does not return Success.
        for (std::uint32_t i = 0; registry.EnumValue(key, i, &value) == regerr::Success; ++i) {
            values[{WString(path), value.name}] = {value.type, value.data};
        }
        registry.Close(key);
    }
    return values;
}

} // namespace zarvo::test

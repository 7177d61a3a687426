/*
 * Maps the nine predefined root key handles to the names registry files use for them, and tells
 * whether a name is one of those nine, each by a linear search of one fixed table.
 */
#include "settings/RegistryRoots.h"

#include <algorithm>
#include <array>

namespace zarvo {

namespace {

struct RootEntry {
    RegKey handle;
    const char16_t* name;
};

constexpr std::array<RootEntry, 9> Roots = {{
    {hkey::ClassesRoot, u"HKEY_CLASSES_ROOT"},
    {hkey::CurrentUser, u"HKEY_CURRENT_USER"},
    {hkey::LocalMachine, u"HKEY_LOCAL_MACHINE"},
    {hkey::Users, u"HKEY_USERS"},
    {hkey::PerformanceData, u"HKEY_PERFORMANCE_DATA"},
    {hkey::CurrentConfig, u"HKEY_CURRENT_CONFIG"},
    {hkey::DynData, u"HKEY_DYN_DATA"},
    {hkey::PerformanceText, u"HKEY_PERFORMANCE_TEXT"},
    {hkey::PerformanceNlsText, u"HKEY_PERFORMANCE_NLSTEXT"},
}};

} // namespace

// The first table entry whose handle equals root wins; any other handle, such as an opened
// subkey's, gives nullopt.
std::optional<WString> RootKeyName(RegKey root) {
    for (const auto& entry : Roots) {
        if (entry.handle == root) {
            return WString(entry.name);
        }
    }
    return std::nullopt;
}

bool IsRootKeyName(WStringView name) {
    return std::any_of(Roots.begin(), Roots.end(), [&](const RootEntry& entry) { return entry.name == name; });
}

} // namespace zarvo

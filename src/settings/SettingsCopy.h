#pragma once

#include <filesystem>
#include <optional>

namespace zarvo {

class FileOps;
class Registry;
class SystemInfo;
class UserInterface;

// Before the start-up's failure clears every setting, a copy of them is kept
// where the user can find it: the settings file copied beside itself where the
// registry is a file of our own, otherwise the settings key, with the program's
// run-at-login value, exported as a .reg file into the program's local data
// folder. One line on standard error names the copy, or says that none could
// be made. nullopt then: nothing may be cleared without a copy.
std::optional<std::filesystem::path> KeepSettingsCopy(Registry& registry, SystemInfo& system, FileOps& files,
                                                      UserInterface& ui);

} // namespace zarvo

#pragma once

#include "common/Text.h"
#include "settings/AppSettings.h"

namespace zarvo {

class DialogWindow;
class Registry;
class RegistryKey;
class UserInterface;

// The program's entry in the current user's Run key, and the clearing of every
// setting the program ever wrote.
class RunAtLogin {
public:
    // Characters of the Run value with its terminator.
    static constexpr std::size_t ValueCapacity = 260;

    // "\"<path>\" /s": what the Run value holds while run at login is on.
    static WString CommandFor(WStringView programPath);
    // Whether a Run value starts this program with the start switch ("/s" or "-s",
    // any letter case, nothing else).
    static bool NamesProgram(WStringView value, WStringView programPath);

    // Flips RunOnLogin and writes or deletes the Run value with a key of its own;
    // shows the settings-write message owned by owner when that fails.
    static void ToggleRunOnLogin(AppSettings& settings, Registry& registry, UserInterface& ui, DialogWindow* owner,
                                 WStringView programPath);

    // Asks first when ask is set; deletes Dirs, the settings key and the Run
    // value. Returns false when the user declined (nothing changed). The caller
    // then closes the main dialog and ends the program with exit code 2.
    static bool ClearAllSettings(bool ask, RegistryKey& key, UserInterface& ui, DialogWindow* owner);
};

} // namespace zarvo

#pragma once

#include "platform/Registry.h"

namespace zarvo {

class DialogWindow;
class UserInterface;

// Manage > Export: writes the settings key with all its sub-keys, and the
// run-at-login value while it is set, into a .reg file the user names.
class ExportCommand {
public:
    ExportCommand(Registry& registry, UserInterface& ui) : registry_(registry), ui_(ui) {}

    // owner is the main dialog: it owns every message box but the one about a
    // file that cannot be created.
    void Run(DialogWindow* owner, bool runOnLogin);

    // What an export holds, written to file: the settings key with all its
    // sub-keys, then the run-at-login value when withRunValue. True only when
    // all of it is in the file. A file that cannot be created is told in a
    // message box of its own when reportCreateFailure.
    static bool WriteSettingsFile(Registry& registry, UserInterface& ui, WStringView file, bool withRunValue,
                                  bool reportCreateFailure);

private:
    Registry& registry_;
    UserInterface& ui_;
};

} // namespace zarvo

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

private:
    Registry& registry_;
    UserInterface& ui_;
};

} // namespace zarvo

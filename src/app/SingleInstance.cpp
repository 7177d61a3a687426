/*
 * Only the first process goes on. A later one asks the running instance to come forward, and warns
 * the user only when that request fails.
 */
#include "app/SingleInstance.h"

#include "platform/InstanceGuard.h"
#include "platform/UserInterface.h"
#include "settings/SettingsKeys.h"

namespace zarvo {

bool EnsureSingleInstance(InstanceGuard& guard, UserInterface& ui) {
    if (guard.Acquire()) {
        return true;
    }
    if (!guard.BringRunningInstanceForward()) {
        ui.ShowMessage(nullptr, u"Only one instance of this application can be run!", texts::Caption,
                       mb::Ok | mb::IconWarning);
    }
    return false;
}

} // namespace zarvo

/*
 * Shows a warning with the path the registry reports for a settings file it kept aside, and does
 * nothing when it reports none.
 */
#include "settings/KeptAsideNotice.h"

#include "common/PathText.h"
#include "platform/Registry.h"
#include "platform/UserInterface.h"
#include "settings/SettingsKeys.h"

namespace zarvo {

void TellAboutKeptAsideSettings(Registry& registry, UserInterface& ui, DialogWindow* owner) {
    const auto kept = registry.TakeKeptAsideFile();
    if (!kept) {
        return;
    }
    // The product name must expand to a string literal, since it is joined to the neighbouring
    // literals at compile time.
    const WString text = u"The settings file could not be read and was kept as:\n" + PathToText(*kept) +
                         u"\n" ZARVO_PRODUCT_NAME " starts with new settings.";
    ui.ShowMessage(owner, text, texts::Caption, mb::IconWarning);
}

} // namespace zarvo

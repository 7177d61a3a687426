#pragma once

#include "engine/PictureFormats.h"
#include "settings/ProgramOptions.h"
#include "ui/Dialog.h"

namespace zarvo {

class Registry;
class UserInterface;

// The Options dialog: a check box for each setting beyond the main window's.
// OK writes them all to the settings key, Cancel writes nothing; the change
// takes them at its next Start.
class COptionsDlg : public Dialog {
public:
    COptionsDlg(Registry& registry, UserInterface& ui, const PictureFormats& decodable);

    // What OK wrote; the values read when the dialog opened otherwise.
    const ProgramOptions& options() const { return options_; }
    // Names the formats the check box offers that this machine cannot read;
    // empty when it reads them all.
    static WString MissingCodecsNote(const PictureFormats& decodable);

private:
    bool Save();

    Registry& registry_;
    UserInterface& ui_;
    PictureFormats decodable_;
    ProgramOptions options_;
};

} // namespace zarvo

#pragma once

#include "common/Text.h"

namespace zarvo {

// What a screen reader calls a control of a dialog template, for every host.
// A control whose caption names it is called by that caption without the
// blanks that pad it on screen (" By Name" is "By Name"); one that shows a
// picture, a glyph or nothing at all (the arrows, the Marlett "6", the folder
// list, the interval's numbers) is called by what it is for. A button whose
// picture follows its state is named after the picture it shows (iconId).
WString AccessibleName(int dialogId, int controlId, WStringView caption, int iconId = 0);

} // namespace zarvo

#pragma once

#include "ui/DialogTemplate.h"

#include <cstdint>
#include <vector>

namespace zarvo {

// Lays out a shared dialog template as the extended in-memory template that
// CreateDialogIndirectParamW and DialogBoxIndirectParamW read. Icons of static
// controls are left empty here and set once the window exists, so that a
// missing icon resource never stops a dialog from being made.
class Win32DialogTemplateBuilder {
public:
    // DWORD-aligned storage, as the dialog manager wants it.
    static std::vector<std::uint32_t> Build(const DialogTemplate& dialog);
};

} // namespace zarvo

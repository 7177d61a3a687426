#pragma once

#include "ui/ControlIds.h"
#include "ui/DialogTemplate.h"

namespace zarvo::test {

// What a user sees when the backgrounds list is made larger, whatever the host:
// for each named control, which of its edges move along with the dialog's
// growth (1) and which stay (0). Written out here rather than read from the
// template, so that a changed template or a host of its own mind shows up.
struct GrownControl {
    int id;
    int left, top, right, bottom;
};

inline constexpr GrownControl kBackgroundsListGrown[] = {
    {idc::BackgroundsListView, 0, 0, 1, 1}, // the list takes all the room
    {idc::SetWallpaperButton, 0, 1, 0, 1},  // under the list, at its left
    {idc::PreviewButton, 1, 1, 1, 1},       // under the list, at its right
};

inline ControlPlace Grown(const ControlPlace& made, const GrownControl& control, int grownX, int grownY) {
    return {made.left + control.left * grownX, made.top + control.top * grownY, made.right + control.right * grownX,
            made.bottom + control.bottom * grownY};
}

// The template's own place of a control, in dialog units.
inline ControlPlace TemplatePlace(int dialogId, int controlId) {
    for (const ControlTemplate& control : FindDialogTemplate(dialogId)->controls) {
        if (control.id == controlId) {
            return {control.x, control.y, control.x + control.width, control.y + control.height};
        }
    }
    return {};
}

} // namespace zarvo::test

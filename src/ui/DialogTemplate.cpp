/*
 * Reads a dialog template's resize bit and moves a control's flagged edges by the dialog's growth.
 * For example, {10,5,50,25} with follow::Right and grownX 20 becomes {30,5,70,25}.
 */
#include "ui/DialogTemplate.h"

#include "ui/WindowStyles.h"

namespace zarvo {

bool IsResizable(const DialogTemplate& dialog) {
    return (dialog.style & ws::ThickFrame) != 0;
}

ControlPlace FollowDialogSize(const ControlPlace& made, std::uint8_t edges, int grownX, int grownY) {
    const auto shift = [edges](std::uint8_t edge, int grown) { return (edges & edge) != 0 ? grown : 0; };
    return {made.left + shift(follow::LeftEdge, grownX), made.top + shift(follow::TopEdge, grownY),
            made.right + shift(follow::RightEdge, grownX), made.bottom + shift(follow::BottomEdge, grownY)};
}

} // namespace zarvo

/*
 * Forwards each tip to the dialog window given to Create; a tip added before Create is dropped.
 */
#include "ui/CBalloon.h"

#include "platform/DialogWindow.h"

namespace zarvo {

void CBalloon::AddTool(int controlId, WStringView text) {
    if (parent_ != nullptr) {
        parent_->AddTip(controlId, text);
    }
}

} // namespace zarvo

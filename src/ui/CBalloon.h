#pragma once

#include "common/Text.h"

namespace zarvo {

class DialogWindow;

// The tips of one dialog. Every host draws them itself; this keeps the
// dialogs' code in the shape of a tip control with tools.
class CBalloon {
public:
    void Create(DialogWindow& parent) { parent_ = &parent; }
    void AddTool(int controlId, WStringView text);

private:
    DialogWindow* parent_ = nullptr;
};

} // namespace zarvo

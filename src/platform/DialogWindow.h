#pragma once

#include "common/Text.h"

namespace zarvo {

// A dialog created by a host (Win32, Qt or the in-memory test host). Controls
// are addressed by their numeric ids on every host. Called on the user-interface
// thread only; worker threads go through the Dispatcher.
class DialogWindow {
public:
    virtual ~DialogWindow() = default;

    // Any control.
    virtual void SetItemText(int id, WStringView text) = 0;
    virtual WString ItemText(int id) const = 0;
    virtual void ShowItem(int id, bool visible) = 0;
    virtual bool IsItemVisible(int id) const = 0;
    virtual void EnableItem(int id, bool enabled) = 0;
    virtual bool IsItemEnabled(int id) const = 0;

    // Check boxes and radio buttons.
    virtual void SetCheck(int id, bool checked) = 0;
    virtual bool IsChecked(int id) const = 0;

    // List boxes: items are inserted at a position, never sorted.
    virtual int ListCount(int id) const = 0;
    virtual WString ListText(int id, int index) const = 0;
    virtual void ListInsert(int id, int index, WStringView text) = 0;
    virtual void ListDelete(int id, int index) = 0;
    virtual void ListReset(int id) = 0;
    virtual int ListSelection(int id) const = 0; // -1 when nothing is selected
    virtual void ListSetSelection(int id, int index) = 0;
};

} // namespace zarvo

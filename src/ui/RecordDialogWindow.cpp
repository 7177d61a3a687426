#include "ui/RecordDialogWindow.h"

namespace zarvo {

const RecordDialogWindow::Control& RecordDialogWindow::Find(int id) const {
    static const Control empty;
    const auto it = controls_.find(id);
    return it == controls_.end() ? empty : it->second;
}

WString RecordDialogWindow::ListText(int id, int index) const {
    const auto& items = Find(id).items;
    return index >= 0 && index < static_cast<int>(items.size()) ? items[index] : WString();
}

void RecordDialogWindow::ListInsert(int id, int index, WStringView text) {
    auto& items = controls_[id].items;
    const auto at = (index < 0 || index > static_cast<int>(items.size())) ? items.size() : std::size_t(index);
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), WString(text));
}

void RecordDialogWindow::ListDelete(int id, int index) {
    auto& control = controls_[id];
    if (index < 0 || index >= static_cast<int>(control.items.size())) {
        return;
    }
    control.items.erase(control.items.begin() + index);
    // A list box drops its selection when the selected item goes.
    if (control.selection == index) {
        control.selection = -1;
    } else if (control.selection > index) {
        --control.selection;
    }
}

void RecordDialogWindow::ListReset(int id) {
    controls_[id].items.clear();
    controls_[id].selection = -1;
}

void RecordDialogWindow::ListSetSelection(int id, int index) {
    auto& control = controls_[id];
    control.selection = (index >= 0 && index < static_cast<int>(control.items.size())) ? index : -1;
}

} // namespace zarvo

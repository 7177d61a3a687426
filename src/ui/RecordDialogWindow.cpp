/*
 * Implements a dialog window that records control state by id in controls_ instead of drawing
 * anything. Readers go through Find, which returns a shared empty control for unknown ids. Writers
 * use operator[], which creates a control on first use. List, up-down and list-view calls keep the
 * rules of those controls, such as dropping a deleted item's selection or clamping a position.
 */
#include "ui/RecordDialogWindow.h"

#include <algorithm>

namespace zarvo {

const RecordDialogWindow::Control& RecordDialogWindow::Find(int id) const {
    // The empty control is static, so the returned reference stays valid after the call.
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
    // An index that is negative or past the end appends; with 3 items, index 7 inserts at 3.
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
    // An index outside the items, including any on an empty list, leaves nothing selected.
    control.selection = (index >= 0 && index < static_cast<int>(control.items.size())) ? index : -1;
}

void RecordDialogWindow::Show(ShowCommand command) {
    // Only Hide makes the window invisible; other commands leave minimized_ as it was.
    visible_ = command != ShowCommand::Hide;
    if (command == ShowCommand::Restore || command == ShowCommand::ShowNormal) {
        minimized_ = false;
    } else if (command == ShowCommand::Minimize || command == ShowCommand::ShowMinNoActive) {
        minimized_ = true;
    }
}

void RecordDialogWindow::SetItemIcon(int id, int iconId, int size) {
    controls_[id].iconId = iconId;
    controls_[id].iconSize = size;
}

bool RecordDialogWindow::SetItemFont(int id, const FontRequest& font) {
    controls_[id].font = font;
    return true;
}

void RecordDialogWindow::UpDownSetRange(int id, int lowest, int highest) {
    controls_[id].lowest = lowest;
    controls_[id].highest = highest;
}

void RecordDialogWindow::UpDownSetPos(int id, int position) {
    auto& control = controls_[id];
    // Clamps to the stored range: with range 1 to 60, 75 becomes 60 and 0 becomes 1.
    control.position =
        position < control.lowest ? control.lowest : (position > control.highest ? control.highest : position);
}

void RecordDialogWindow::ListViewSetRowSource(int id, std::function<WString(int, int)> source) {
    controls_[id].rowSource = std::move(source);
}

void RecordDialogWindow::ListViewSetRowSelected(int id, int row, bool selected) {
    auto& rows = controls_[id].selectedRows;
    // Removing the row first keeps it in the list at most once, whether it is selected or cleared.
    std::erase(rows, row);
    if (selected) {
        rows.push_back(row);
    }
}

bool RecordDialogWindow::ListViewIsRowSelected(int id, int row) const {
    const auto& rows = Find(id).selectedRows;
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

WString RecordDialogWindow::ListViewText(int id, int row, int column) const {
    const auto& control = Find(id);
    // Rows are bounded by the control's rows count, and text is empty without a row source.
    return control.rowSource && row >= 0 && row < control.rows ? control.rowSource(row, column) : WString();
}

// The last argument is not used.
void RecordDialogWindow::MakeLink(int id, WStringView target, std::uint32_t rgb, bool) {
    controls_[id].linkTarget = WString(target);
    controls_[id].linkColour = rgb;
}

} // namespace zarvo

#pragma once

#include "platform/DialogWindow.h"

#include <map>
#include <vector>

namespace zarvo {

// A dialog whose controls are plain records, created on first use: the test
// host's dialogs, and the window of runs without a display.
class RecordDialogWindow : public DialogWindow {
public:
    struct Control {
        WString text;
        bool visible = true;
        bool enabled = true;
        bool checked = false;
        std::vector<WString> items;
        int selection = -1;
    };

    void SetItemText(int id, WStringView text) override { controls_[id].text = WString(text); }
    WString ItemText(int id) const override { return Find(id).text; }
    void ShowItem(int id, bool visible) override { controls_[id].visible = visible; }
    bool IsItemVisible(int id) const override { return Find(id).visible; }
    void EnableItem(int id, bool enabled) override { controls_[id].enabled = enabled; }
    bool IsItemEnabled(int id) const override { return Find(id).enabled; }
    void SetCheck(int id, bool checked) override { controls_[id].checked = checked; }
    bool IsChecked(int id) const override { return Find(id).checked; }

    int ListCount(int id) const override { return static_cast<int>(Find(id).items.size()); }
    WString ListText(int id, int index) const override;
    void ListInsert(int id, int index, WStringView text) override;
    void ListDelete(int id, int index) override;
    void ListReset(int id) override;
    int ListSelection(int id) const override { return Find(id).selection; }
    void ListSetSelection(int id, int index) override;

    // For assertions: the list items of a control.
    std::vector<WString> Items(int id) const { return Find(id).items; }

private:
    const Control& Find(int id) const;
    std::map<int, Control> controls_;
};

} // namespace zarvo

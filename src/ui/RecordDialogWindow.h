/*
 * Keeps every control of a dialog as a Control record in a map keyed by control id, so that dialog
 * code runs unchanged and a test can read back what it set. Setters index the map and so create a
 * record at its defaults the first time an id is written, while the const getters go through Find,
 * since a const member cannot insert. Window-level calls only set flags, store values or count
 * calls. A few setters that are not overrides let a test act for the user or the window manager.
 */
#pragma once

#include "platform/DialogWindow.h"

#include <map>
#include <vector>

namespace zarvo {

// A dialog whose controls are plain records, created on first use: the test
// host's dialogs, and the window of runs without a display.
class RecordDialogWindow : public DialogWindow {
public:
    // One control's entire state in one record: every kind of control gets every field, so a label
    // still carries list, up-down and list-view fields at their defaults.
    struct Control {
        WString text;
        bool visible = true;
        bool enabled = true;
        bool checked = false;
        std::vector<WString> items;
        // -1 means nothing is selected; list and combo calls share this field and items.
        int selection = -1;
        int iconId = 0;
        int iconSize = 0;
        FontRequest font;
        int lowest = 0;
        int highest = 0;
        int position = 0;
        int limit = 0;
        std::vector<ListColumn> columns;
        std::map<int, WString> fitted; // the widest text each column was made to fit
        // Gives cell text on demand; rows is set on its own by ListViewSetRowCount, so the two can
        // disagree.
        std::function<WString(int, int)> rowSource;
        int rows = 0;
        std::vector<int> selectedRows;
        // Stays -1 until ListViewSetSelectionMark is called.
        int selectionMark = -1;
        WString tip;
        WString linkTarget;
        std::uint32_t linkColour = 0;
        // Where the control is on the desktop; nowhere in particular until told.
        ScreenRect screenRect;
    };

    // The window.
    void Show(ShowCommand command) override;
    bool IsVisible() const override { return visible_; }
    bool IsMinimized() const override { return minimized_; }
    // Only raises a flag: the controls stay readable after destruction, for assertions.
    void Destroy() override { destroyed_ = true; }
    // Only records the result, and a later call overwrites an earlier one.
    void EndModal(int result) override { modalResult_ = result; }
    void SetTitle(WStringView title) override { title_ = WString(title); }
    // Counts calls and moves nothing, so a test can check how often centring was asked for.
    void CenterOnOwnerOrScreen() override { ++centred_; }
    void BringToForeground() override { ++broughtForward_; }
    void Redraw() override {}

    void SetItemText(int id, WStringView text) override { controls_[id].text = WString(text); }
    WString ItemText(int id) const override { return Find(id).text; }
    void ShowItem(int id, bool visible) override { controls_[id].visible = visible; }
    bool IsItemVisible(int id) const override { return Find(id).visible; }
    void EnableItem(int id, bool enabled) override { controls_[id].enabled = enabled; }
    bool IsItemEnabled(int id) const override { return Find(id).enabled; }
    void SetItemIcon(int id, int iconId, int size) override;
    bool SetItemFont(int id, const FontRequest& font) override;
    ScreenRect ItemScreenRect(int id) const override { return Find(id).screenRect; }
    // Not part of DialogWindow: the test places the control, since nothing here lays controls out.
    void SetItemScreenRect(int id, ScreenRect rect) { controls_[id].screenRect = rect; }
    int FocusedItem() const override { return focused_; }
    // Test-side setter. focused_ starts at 0, so FocusedItem reports 0 until a test sets it.
    void SetFocusedItem(int id) { focused_ = id; }
    void SetCheck(int id, bool checked) override { controls_[id].checked = checked; }
    bool IsChecked(int id) const override { return Find(id).checked; }

    int ListCount(int id) const override { return static_cast<int>(Find(id).items.size()); }
    WString ListText(int id, int index) const override;
    void ListInsert(int id, int index, WStringView text) override;
    void ListDelete(int id, int index) override;
    void ListReset(int id) override;
    int ListSelection(int id) const override { return Find(id).selection; }
    void ListSetSelection(int id, int index) override;

    // The combo calls forward to the list ones, so a combo box's items and selection live in the
    // same fields as a list's.
    void ComboInsert(int id, int index, WStringView text) override { ListInsert(id, index, text); }
    int ComboCount(int id) const override { return ListCount(id); }
    void ComboSetSelection(int id, int index) override { ListSetSelection(id, index); }
    int ComboSelection(int id) const override { return ListSelection(id); }

    void UpDownSetRange(int id, int lowest, int highest) override;
    void UpDownSetPos(int id, int position) override;
    int UpDownPos(int id) const override { return Find(id).position; }
    // Only stored: SetItemText does not cut text to this limit.
    void EditSetLimit(int id, int characters) override { controls_[id].limit = characters; }

    void ListViewSetColumns(int id, const std::vector<ListColumn>& columns) override {
        controls_[id].columns = columns;
    }
    void ListViewFitColumn(int id, int column, WStringView widestText) override {
        // Keeps one text per column; fitting a column again replaces the earlier text.
        controls_[id].fitted[column] = WString(widestText);
    }
    void ListViewSetRowSource(int id, std::function<WString(int, int)> source) override;
    void ListViewSetRowCount(int id, int rows) override { controls_[id].rows = rows; }
    int ListViewRowCount(int id) const override { return Find(id).rows; }
    void ListViewSetRowSelected(int id, int row, bool selected) override;
    bool ListViewIsRowSelected(int id, int row) const override;
    void ListViewSetSelectionMark(int id, int row) override { controls_[id].selectionMark = row; }
    int ListViewSelectionMark(int id) const override { return Find(id).selectionMark; }

    void AddTip(int id, WStringView text) override { controls_[id].tip = WString(text); }
    void MakeLink(int id, WStringView target, std::uint32_t rgb, bool) override;
    // Drawing changes no record, so it does nothing.
    void PaintBitmap(int, int, int, std::uint32_t) override {}

    // For assertions.
    std::vector<WString> Items(int id) const { return Find(id).items; }
    // A reference into the map. It stays valid while the record exists, because std::map never
    // moves its elements when others are inserted.
    const Control& control(int id) const { return Find(id); }
    WString ListViewText(int id, int row, int column) const;
    bool destroyed() const { return destroyed_; }
    int modalResult() const { return modalResult_; }
    const WString& title() const { return title_; }
    int centred() const { return centred_; }
    int broughtForward() const { return broughtForward_; }
    // What the window manager does to the window, not the program.
    void SetMinimized(bool minimized) { minimized_ = minimized; }

private:
    const Control& Find(int id) const;
    std::map<int, Control> controls_;
    bool visible_ = false;
    bool minimized_ = false;
    bool destroyed_ = false;
    int modalResult_ = 0;
    WString title_;
    int centred_ = 0;
    int broughtForward_ = 0;
    int focused_ = 0;
};

} // namespace zarvo

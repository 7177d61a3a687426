#pragma once

#include "platform/DialogHost.h"
#include "platform/DialogWindow.h"
#include "ui/DialogTemplate.h"

#include <windows.h>

#include <map>
#include <set>
#include <string>

namespace zarvo {

class Win32DialogHost;

// One dialog made by Win32DialogHost: the window handle, the handler that
// gets its messages, and the GDI objects it made for its controls. The host
// owns it from creation until the window is gone.
class Win32DialogWindow : public DialogWindow {
public:
    Win32DialogWindow(Win32DialogHost& host, DialogHandler& handler, const DialogTemplate& dialog, bool modal);
    ~Win32DialogWindow() override;
    Win32DialogWindow(const Win32DialogWindow&) = delete;
    Win32DialogWindow& operator=(const Win32DialogWindow&) = delete;

    // For the host.
    HWND Handle() const { return window_; }
    Win32DialogHost& Host() const { return host_; }
    DialogHandler* Handler() const { return handler_; }
    bool IsModal() const { return modal_; }
    // Called with the new window before the handler sees msg::InitDialog.
    void Attach(HWND window);
    // After msg::Destroy the handler hears nothing more.
    void DetachHandler() { handler_ = nullptr; }
    // Answers the notifications the host serves itself (the rows of virtual lists).
    bool HandleHostNotify(const NMHDR& header, LRESULT* result);
    // Passes mouse messages on to the tip control.
    void RelayToTips(const MSG& message);
    void SetPaintContext(HDC context) { paintContext_ = context; }
    // Resizable dialogs: never smaller than made, and the controls follow the frame.
    bool LimitTracking(MINMAXINFO& limits) const;
    void FollowSize();

    void Show(ShowCommand command) override;
    bool IsVisible() const override;
    bool IsMinimized() const override;
    void Destroy() override;
    void EndModal(int result) override;
    void SetTitle(WStringView title) override;
    void CenterOnOwnerOrScreen() override;
    void BringToForeground() override;
    void Redraw() override;

    void SetItemText(int id, WStringView text) override;
    WString ItemText(int id) const override;
    void ShowItem(int id, bool visible) override;
    bool IsItemVisible(int id) const override;
    void EnableItem(int id, bool enabled) override;
    bool IsItemEnabled(int id) const override;
    int FocusedItem() const override;
    void SetItemIcon(int id, int iconId, int size) override;
    bool SetItemFont(int id, const FontRequest& font) override;
    ScreenRect ItemScreenRect(int id) const override;

    void SetCheck(int id, bool checked) override;
    bool IsChecked(int id) const override;

    int ListCount(int id) const override;
    WString ListText(int id, int index) const override;
    void ListInsert(int id, int index, WStringView text) override;
    void ListDelete(int id, int index) override;
    void ListReset(int id) override;
    int ListSelection(int id) const override;
    void ListSetSelection(int id, int index) override;

    void ComboInsert(int id, int index, WStringView text) override;
    int ComboCount(int id) const override;
    void ComboSetSelection(int id, int index) override;
    int ComboSelection(int id) const override;

    void UpDownSetRange(int id, int lowest, int highest) override;
    void UpDownSetPos(int id, int position) override;
    int UpDownPos(int id) const override;
    void EditSetLimit(int id, int characters) override;

    void ListViewSetColumns(int id, const std::vector<ListColumn>& columns) override;
    void ListViewFitColumn(int id, int column, WStringView widestText) override;
    void ListViewSetRowSource(int id, std::function<WString(int row, int column)> source) override;
    void ListViewSetRowCount(int id, int rows) override;
    int ListViewRowCount(int id) const override;
    void ListViewSetRowSelected(int id, int row, bool selected) override;
    bool ListViewIsRowSelected(int id, int row) const override;
    void ListViewSetSelectionMark(int id, int row) override;
    int ListViewSelectionMark(int id) const override;

    void AddTip(int id, WStringView text) override;
    void MakeLink(int id, WStringView target, std::uint32_t rgb, bool tipShowsTarget) override;
    void PaintBitmap(int bitmapId, int x, int y, std::uint32_t transparentRgb) override;

private:
    HWND Item(int id) const { return GetDlgItem(window_, id); }
    LRESULT SendItem(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return SendDlgItemMessageW(window_, id, message, wParam, lParam);
    }
    HICON LoadIconResource(int iconId, int size) const;
    void PrepareResizing();
    // Stretches the last column of each list view that asked for it.
    void FillLastColumns();
    void SetOwnIcons();
    // Gives the control the name a screen reader says (ui/AccessibleNames.h).
    void NameItem(int id);
    // Annotates the control with name (none: its own text), unless it already has it.
    void Annotate(int id, const std::wstring& name);

    Win32DialogHost& host_;
    DialogHandler* handler_;
    const DialogTemplate& dialog_;
    bool modal_;
    HWND window_ = nullptr;
    HWND tips_ = nullptr;
    HDC paintContext_ = nullptr;
    std::map<int, HFONT> fonts_;
    std::map<int, HICON> icons_;
    std::map<int, int> iconIds_;            // the icon each button shows, which may name it
    std::map<int, std::wstring> annotated_; // the names annotated on controls whose text does not say them
    std::map<int, HBITMAP> bitmaps_;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    std::map<int, std::function<WString(int, int)>> rowSources_;
    std::wstring rowText_; // the list view copies it before the next request

    // What a control does when its resizable dialog changes size.
    struct Anchor {
        HWND control = nullptr;
        ControlPlace made; // client coordinates at creation
        std::uint8_t edges = follow::None;
    };
    std::vector<Anchor> anchors_;
    SIZE madeWindow_{};
    SIZE madeClient_{};
    HWND sizeGrip_ = nullptr;
    std::set<HWND> fillingLists_;
};

} // namespace zarvo

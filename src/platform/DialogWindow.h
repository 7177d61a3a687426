#pragma once

#include "common/Text.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace zarvo {

// Show commands, as Windows numbers them.
enum class ShowCommand {
    Hide = 0,
    ShowNormal = 1,
    Show = 5,
    Minimize = 6,
    ShowMinNoActive = 7,
    Restore = 9,
    ShowDefault = 10
};

struct ScreenPoint {
    int x = 0;
    int y = 0;
};

struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A font made from the dialog's own: a face of its own ("Marlett"), or the
// dialog font with another cell height and average width in pixels.
struct FontRequest {
    WString face;         // empty: the dialog's face
    int pointSize = 0;    // with a face of its own
    int pixelHeight = 0;  // with the dialog's face
    int averageWidth = 0; // with the dialog's face
};

struct ListColumn {
    WString heading;
    int width = 0; // pixels
    // The last column only: it takes the width the view has beyond the others.
    bool fill = false;
};

// A dialog created by a host (Win32, Qt or the in-memory records). Controls
// are addressed by their numeric ids on every host. Called on the
// user-interface thread only; worker threads go through the Dispatcher.
class DialogWindow {
public:
    virtual ~DialogWindow() = default;

    // The window itself.
    virtual void Show(ShowCommand command) = 0;
    virtual bool IsVisible() const = 0;
    virtual bool IsMinimized() const = 0;
    // Destroys the window and the windows it owns; their handlers get
    // msg::Destroy before this returns. The object is gone afterwards.
    virtual void Destroy() = 0;
    // Ends a modal dialog with the given result.
    virtual void EndModal(int result) = 0;
    virtual void SetTitle(WStringView title) = 0;
    // Centres on the owner, or on the screen's work area when there is no
    // owner or it is hidden or minimised.
    virtual void CenterOnOwnerOrScreen() = 0;
    // Raises and activates a shown window; a hidden or minimised one stays so.
    virtual void BringToForeground() = 0;
    virtual void Redraw() = 0;

    // Any control.
    virtual void SetItemText(int id, WStringView text) = 0;
    virtual WString ItemText(int id) const = 0;
    virtual void ShowItem(int id, bool visible) = 0;
    virtual bool IsItemVisible(int id) const = 0;
    virtual void EnableItem(int id, bool enabled) = 0;
    virtual bool IsItemEnabled(int id) const = 0;
    // An icon resource on a button; size 0 keeps the size stored in the
    // resource, -1 asks for the system's small icon size.
    virtual void SetItemIcon(int id, int iconId, int size) = 0;
    // False when the font cannot be made.
    virtual bool SetItemFont(int id, const FontRequest& font) = 0;
    virtual ScreenRect ItemScreenRect(int id) const = 0;
    // The control that has the keyboard focus, or 0 when none of this window's has it.
    virtual int FocusedItem() const = 0;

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

    // Drop-down combo boxes.
    virtual void ComboInsert(int id, int index, WStringView text) = 0;
    virtual int ComboCount(int id) const = 0;
    virtual void ComboSetSelection(int id, int index) = 0; // an index without an item clears it
    virtual int ComboSelection(int id) const = 0;          // -1 when nothing is selected

    // Up-down controls and their buddy edits.
    virtual void UpDownSetRange(int id, int lowest, int highest) = 0;
    virtual void UpDownSetPos(int id, int position) = 0;
    virtual int UpDownPos(int id) const = 0;
    virtual void EditSetLimit(int id, int characters) = 0;

    // Virtual list views: rows are drawn from the source on demand.
    virtual void ListViewSetColumns(int id, const std::vector<ListColumn>& columns) = 0;
    // Widens a column, never narrows it, so that the text shows whole in it.
    virtual void ListViewFitColumn(int id, int column, WStringView widestText) = 0;
    virtual void ListViewSetRowSource(int id, std::function<WString(int row, int column)> source) = 0;
    virtual void ListViewSetRowCount(int id, int rows) = 0;
    virtual int ListViewRowCount(int id) const = 0;
    virtual void ListViewSetRowSelected(int id, int row, bool selected) = 0;
    virtual bool ListViewIsRowSelected(int id, int row) const = 0;
    virtual void ListViewSetSelectionMark(int id, int row) = 0;
    virtual int ListViewSelectionMark(int id) const = 0; // -1 when no row holds it

    // Tips: a fixed text per control, shown when the mouse rests on it, also
    // while the dialog is not active; "\n" starts a new line.
    virtual void AddTip(int id, WStringView text) = 0;
    // A static text becomes a link: only the part between <a> and </a> is
    // drawn, in the given colour (0xRRGGBB), and a click opens the target.
    virtual void MakeLink(int id, WStringView target, std::uint32_t rgb, bool tipShowsTarget) = 0;
    // Only while handling msg::Paint: draws a bitmap resource at a client
    // position in pixels, leaving the pixels of one colour (0xRRGGBB) transparent.
    virtual void PaintBitmap(int bitmapId, int x, int y, std::uint32_t transparentRgb) = 0;
};

} // namespace zarvo

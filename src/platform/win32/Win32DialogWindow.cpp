/*
 * Wraps one dialog window for the portable handler: the host creates the object, DialogProc hands
 * it its handle through Attach, and the item methods turn control ids into Win32 control messages.
 * Attach loads static icons, sets the title-bar icons, records where resizable controls were made
 * and gives controls accessible names. The host then calls LimitTracking and FollowSize while the
 * window is sized, HandleHostNotify for list-view cell text, RelayToTips for mouse messages and
 * SetPaintContext around painting. Fonts, icons and bitmaps it loads are kept in per-id maps,
 * released when replaced and in the destructor. Owner-data list views are filled cell by cell from
 * row sources registered under the control's id.
 */
#include "platform/win32/Win32DialogWindow.h"

#include "platform/win32/Win32AccessibleName.h"
#include "platform/win32/Win32DialogHost.h"
#include "platform/win32/Win32HyperLink.h"
#include "platform/win32/WinText.h"
#include "ui/AccessibleNames.h"
#include "ui/ControlIds.h"

#include <commctrl.h>

#include <algorithm>

namespace zarvo {
namespace {

COLORREF ToColorRef(std::uint32_t rgb) {
    // 0xRRGGBB into a COLORREF: 0x336699 gives RGB(0x33, 0x66, 0x99).
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

WString WindowText(HWND window) {
    if (window == nullptr) {
        return {};
    }
    // One more character than the reported length, for the terminator; a negative result from
    // GetWindowTextW counts as empty.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    const int length = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    return FromWideBuffer(text.data(), static_cast<std::size_t>(std::max(length, 0)));
}

bool HasClass(HWND window, const wchar_t* name) {
    // Compared without regard to case; class names longer than 63 characters are cut short.
    wchar_t found[64] = {};
    GetClassNameW(window, found, 64);
    return lstrcmpiW(found, name) == 0;
}

} // namespace

Win32DialogWindow::Win32DialogWindow(Win32DialogHost& host, DialogHandler& handler, const DialogTemplate& dialog,
                                     bool modal)
    : host_(host), handler_(&handler), dialog_(dialog), modal_(modal) {}

Win32DialogWindow::~Win32DialogWindow() {
    // The window and its controls are gone by now; only our GDI objects are left.
    for (auto& [id, font] : fonts_) {
        DeleteObject(font);
    }
    for (auto& [id, icon] : icons_) {
        DestroyIcon(icon);
    }
    for (auto& [id, bitmap] : bitmaps_) {
        DeleteObject(bitmap);
    }
    if (bigIcon_ != nullptr) {
        DestroyIcon(bigIcon_);
    }
    if (smallIcon_ != nullptr) {
        DestroyIcon(smallIcon_);
    }
}

void Win32DialogWindow::Attach(HWND window) {
    window_ = window;
    // Static icons are set here rather than in the template, so that a missing
    // resource leaves the control empty instead of failing the whole dialog.
    for (const ControlTemplate& control : dialog_.controls) {
        if (control.kind == ControlKind::Icon && control.iconId != 0) {
            if (HICON icon = LoadIconResource(control.iconId, 0)) {
                // Controls with their own id are found by id and their icon kept under that id.
                if (control.id != idc::Static) {
                    icons_[control.id] = icon;
                    SendItem(control.id, STM_SETICON, reinterpret_cast<WPARAM>(icon));
                } else {
                    // Unaddressed icons: found by their place in the template.
                    HWND child = GetWindow(window_, GW_CHILD);
                    for (const ControlTemplate& other : dialog_.controls) {
                        if (&other == &control || child == nullptr) {
                            break;
                        }
                        child = GetWindow(child, GW_HWNDNEXT);
                    }
                    if (child != nullptr) {
                        // Keyed by template index below -1000, clear of real ids: the entry at
                        // index 2 is kept under -1002.
                        icons_[-1000 - static_cast<int>(&control - dialog_.controls.data())] = icon;
                        SendMessageW(child, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
                    } else {
                        // No child at that place, so the icon is not kept.
                        DestroyIcon(icon);
                    }
                }
            }
        }
    }
    SetOwnIcons();
    PrepareResizing();
    for (const ControlTemplate& control : dialog_.controls) {
        // Statics share one id, so none of them is named.
        if (control.id != idc::Static) {
            NameItem(control.id);
        }
    }
}

void Win32DialogWindow::NameItem(int id) {
    HWND item = Item(id);
    // The first template entry with this id gives the kind and the template text.
    const auto control = std::find_if(dialog_.controls.begin(), dialog_.controls.end(),
                                      [id](const ControlTemplate& each) { return each.id == id; });
    if (item == nullptr || control == dialog_.controls.end()) {
        return;
    }
    switch (control->kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: {
        const auto icon = iconIds_.find(id);
        const WString shown = WindowText(item);
        const WString name = AccessibleName(dialog_.id, id, shown, icon != iconIds_.end() ? icon->second : 0);
        // For picture buttons the accessible name becomes the window text, and only when it
        // differs from what is there.
        if ((GetWindowLongW(item, GWL_STYLE) & (BS_ICON | BS_BITMAP)) != 0) {
            // A picture button draws no text, so its text can be its name, which
            // is what a screen reader says for a button.
            if (shown != name) {
                SetWindowTextW(item, ToWide(name).c_str());
            }
        } else {
            // An empty name removes any earlier annotation, so a button whose text is already its
            // name carries none.
            Annotate(id, shown != name ? ToWide(name) : std::wstring());
        }
        break;
    }
    case ControlKind::ListBox:
    case ControlKind::ComboBox:
    case ControlKind::Edit:
    case ControlKind::UpDown:
    case ControlKind::ListView:
        // Their text is what they hold; the name comes from the template.
        Annotate(id, ToWide(AccessibleName(dialog_.id, id, control->text)));
        break;
    default:
        break; // labels, frames and group boxes are read by their own text
    }
}

void Win32DialogWindow::Annotate(int id, const std::wstring& name) {
    // Each annotation is a COM call: a text set again (the interval's numbers
    // at every start) keeps the one the control has.
    const auto found = annotated_.find(id);
    // Skipped when nothing would change: no annotation and an empty name, or the same name again.
    if (found == annotated_.end() ? name.empty() : found->second == name) {
        return;
    }
    AnnotateAccessibleName(Item(id), name);
    if (name.empty()) {
        annotated_.erase(id);
    } else {
        annotated_[id] = name;
    }
}

void Win32DialogWindow::PrepareResizing() {
    if (!IsResizable(dialog_)) {
        return;
    }
    RECT frame{};
    GetWindowRect(window_, &frame);
    // The window's size when made becomes its minimum tracking size, and the client size is the
    // base that FollowSize measures growth from.
    madeWindow_ = {frame.right - frame.left, frame.bottom - frame.top};
    RECT client{};
    GetClientRect(window_, &client);
    madeClient_ = {client.right, client.bottom};
    // The children were made in template order; each follows the edges its template names.
    HWND child = GetWindow(window_, GW_CHILD);
    for (const ControlTemplate& control : dialog_.controls) {
        if (child == nullptr) {
            break;
        }
        if (control.edges != follow::None) {
            RECT made{};
            GetWindowRect(child, &made);
            // Screen coordinates mapped into the dialog's client area, both corners at once.
            MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&made), 2);
            anchors_.push_back({child, {made.left, made.top, made.right, made.bottom}, control.edges});
        }
        child = GetWindow(child, GW_HWNDNEXT);
    }
    // The grip is made after the walk, so it is not among the children paired with template
    // entries.
    const int grip = GetSystemMetrics(SM_CXVSCROLL);
    sizeGrip_ = CreateWindowExW(
        0, L"SCROLLBAR", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SBS_SIZEGRIP | SBS_SIZEBOXBOTTOMRIGHTALIGN,
        client.right - grip, client.bottom - grip, grip, grip, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
}

bool Win32DialogWindow::LimitTracking(MINMAXINFO& limits) const {
    // Zero means PrepareResizing did not run, and the default limits stay.
    if (madeWindow_.cx == 0) {
        return false;
    }
    limits.ptMinTrackSize = {madeWindow_.cx, madeWindow_.cy};
    return true;
}

void Win32DialogWindow::FollowSize() {
    if (madeClient_.cx == 0) {
        return;
    }
    RECT client{};
    GetClientRect(window_, &client);
    // Growth since creation: a client grown from 400 by 300 to 500 by 340 gives dx 100 and dy 40,
    // which FollowDialogSize applies to each control's made rectangle according to its edges.
    const int dx = client.right - madeClient_.cx;
    const int dy = client.bottom - madeClient_.cy;
    for (const Anchor& anchor : anchors_) {
        const ControlPlace place = FollowDialogSize(anchor.made, anchor.edges, dx, dy);
        SetWindowPos(anchor.control, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (sizeGrip_ != nullptr) {
        const int grip = GetSystemMetrics(SM_CXVSCROLL);
        SetWindowPos(sizeGrip_, nullptr, client.right - grip, client.bottom - grip, grip, grip,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The filling columns are stretched again because their lists may have changed width.
    FillLastColumns();
    InvalidateRect(window_, nullptr, TRUE);
}

void Win32DialogWindow::SetOwnIcons() {
    // A window with a system menu carries the program's icon in its title bar and taskbar button.
    if ((dialog_.style & WS_SYSMENU) == 0) {
        return;
    }
    // Both sizes are kept in members so the destructor can free them.
    const HINSTANCE module = GetModuleHandleW(nullptr);
    bigIcon_ = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(idi::Program), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    smallIcon_ = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(idi::Program), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    if (bigIcon_ != nullptr) {
        SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
    }
    if (smallIcon_ != nullptr) {
        SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
    }
}

HICON Win32DialogWindow::LoadIconResource(int iconId, int size) const {
    // A negative size picks the small-icon metric; 0 passes through, and LoadImageW then takes the
    // resource's own size, as Attach asks for.
    const int pixels = size < 0 ? GetSystemMetrics(SM_CYSMICON) : size;
    return static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconId), IMAGE_ICON, pixels, pixels, 0));
}

bool Win32DialogWindow::HandleHostNotify(const NMHDR& header, LRESULT* result) {
    // Any other notification returns false, so Deliver passes it on to the handler.
    if (header.code != LVN_GETDISPINFOW) {
        return false;
    }
    auto& info = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header));
    const auto source = rowSources_.find(static_cast<int>(header.idFrom));
    if ((info.item.mask & LVIF_TEXT) != 0 && info.item.pszText != nullptr && info.item.cchTextMax > 0) {
        // A list without a row source, or with an empty one, shows empty cells.
        rowText_ = source != rowSources_.end() && source->second
                       ? ToWide(source->second(info.item.iItem, info.item.iSubItem))
                       : std::wstring();
        // One character is left for the terminator: with cchTextMax 260, at most 259 characters
        // are copied and longer text is cut.
        const auto room = static_cast<std::size_t>(info.item.cchTextMax - 1);
        const std::size_t count = std::min(rowText_.size(), room);
        std::copy_n(rowText_.data(), count, info.item.pszText);
        info.item.pszText[count] = L'\0';
    }
    *result = 0;
    return true;
}

void Win32DialogWindow::RelayToTips(const MSG& message) {
    // Only messages for this dialog or one of its descendants are relayed, and only once AddTip
    // has made the tooltip control.
    if (tips_ == nullptr || (message.hwnd != window_ && !IsChild(window_, message.hwnd))) {
        return;
    }
    MSG copy = message;
    SendMessageW(tips_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&copy));
}

void Win32DialogWindow::Show(ShowCommand command) {
    // ShowCommand values go to ShowWindow unchanged.
    ShowWindow(window_, static_cast<int>(command));
}

bool Win32DialogWindow::IsVisible() const {
    return IsWindowVisible(window_) != FALSE;
}

bool Win32DialogWindow::IsMinimized() const {
    return IsIconic(window_) != FALSE;
}

void Win32DialogWindow::Destroy() {
    // This object goes with its window: nothing of it is touched afterwards.
    const HWND window = window_;
    if (modal_) {
        // EndDialog ends the modal loop, so RunModal returns 0; a modeless window is destroyed at
        // once, and its WM_NCDESTROY retires this object.
        EndDialog(window, 0);
    } else {
        DestroyWindow(window);
    }
}

void Win32DialogWindow::EndModal(int result) {
    EndDialog(window_, result);
}

void Win32DialogWindow::SetTitle(WStringView title) {
    SetWindowTextW(window_, ToWide(title).c_str());
}

void Win32DialogWindow::CenterOnOwnerOrScreen() {
    RECT own{};
    GetWindowRect(window_, &own);
    const HWND owner = GetWindow(window_, GW_OWNER);
    RECT area{};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // The monitor is the owner's when there is one, otherwise the dialog's own.
    GetMonitorInfoW(MonitorFromWindow(owner != nullptr ? owner : window_, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT work = monitor.rcWork;
    if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner)) {
        GetWindowRect(owner, &area);
    } else {
        area = work;
    }
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    // Centred in the area: an owner spanning 1700 to 2100 and a dialog 600 wide give left 1600,
    // which the clamp below moves to 1320 on a work area ending at 1920.
    int left = area.left + (area.right - area.left - width) / 2;
    int top = area.top + (area.bottom - area.top - height) / 2;
    // Never off the work area, where it could not be reached.
    left = std::max<int>(work.left, std::min<int>(left, work.right - width));
    top = std::max<int>(work.top, std::min<int>(top, work.bottom - height));
    SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32DialogWindow::BringToForeground() {
    BringWindowToTop(window_);
    SetForegroundWindow(window_);
}

void Win32DialogWindow::Redraw() {
    // Repaints the dialog and all its children at once rather than waiting for WM_PAINT.
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void Win32DialogWindow::SetItemText(int id, WStringView text) {
    SetDlgItemTextW(window_, id, ToWide(text).c_str());
    // Named again, because a button's accessible name can depend on the text it shows.
    NameItem(id);
}

WString Win32DialogWindow::ItemText(int id) const {
    return WindowText(Item(id));
}

void Win32DialogWindow::ShowItem(int id, bool visible) {
    if (HWND item = Item(id)) {
        ShowWindow(item, visible ? SW_SHOWNORMAL : SW_HIDE);
    }
}

bool Win32DialogWindow::IsItemVisible(int id) const {
    // The control's own flag: the dialog itself may be hidden.
    HWND item = Item(id);
    return item != nullptr && (GetWindowLongW(item, GWL_STYLE) & WS_VISIBLE) != 0;
}

void Win32DialogWindow::EnableItem(int id, bool enabled) {
    if (HWND item = Item(id)) {
        EnableWindow(item, enabled ? TRUE : FALSE);
    }
}

int Win32DialogWindow::FocusedItem() const {
    HWND focus = GetFocus();
    // 0 when the focus is outside this dialog or nowhere.
    return focus != nullptr && IsChild(window_, focus) != FALSE ? GetDlgCtrlID(focus) : 0;
}

bool Win32DialogWindow::IsItemEnabled(int id) const {
    HWND item = Item(id);
    return item != nullptr && IsWindowEnabled(item) != FALSE;
}

void Win32DialogWindow::SetItemIcon(int id, int iconId, int size) {
    HWND item = Item(id);
    if (item == nullptr) {
        return;
    }
    // What the button does follows the picture asked for, even one that is missing.
    iconIds_[id] = iconId;
    NameItem(id);
    HICON icon = LoadIconResource(iconId, size);
    if (icon == nullptr) {
        return; // a missing picture leaves the control as it was
    }
    // Buttons take their image through BM_SETIMAGE; any other control is treated as a static.
    if (HasClass(item, L"Button")) {
        SendMessageW(item, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    } else {
        SendMessageW(item, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    }
    InvalidateRect(item, nullptr, TRUE);
    // The previous icon is freed only after the control has been given the new one.
    auto& held = icons_[id];
    if (held != nullptr) {
        DestroyIcon(held);
    }
    held = icon;
}

bool Win32DialogWindow::SetItemFont(int id, const FontRequest& request) {
    HWND item = Item(id);
    if (item == nullptr) {
        return false;
    }
    LOGFONTW description{};
    HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageW(window_, WM_GETFONT, 0, 0));
    // Falls back to the stock GUI font when the dialog has none or it cannot be read.
    if (dialogFont == nullptr || GetObjectW(dialogFont, sizeof description, &description) == 0) {
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
    }
    if (request.face.empty()) {
        // Without a face the dialog's own font is copied with only its height and width replaced.
        description.lfHeight = request.pixelHeight;
        description.lfWidth = request.averageWidth;
    } else {
        const std::wstring face = ToWide(request.face);
        // The face and its terminator must fit in LF_FACESIZE characters.
        if (face.size() >= LF_FACESIZE) {
            return false;
        }
        description = LOGFONTW{};
        HDC screen = GetDC(nullptr);
        // Points to pixels, negative to ask for character height: 9 points at 96 dpi give
        // -MulDiv(9, 96, 72) = -12.
        description.lfHeight = -MulDiv(request.pointSize, GetDeviceCaps(screen, LOGPIXELSY), 72);
        ReleaseDC(nullptr, screen);
        description.lfWeight = FW_NORMAL;
        description.lfCharSet = DEFAULT_CHARSET;
        // The LOGFONTW was zeroed above, so the copied face ends with a terminator.
        std::copy(face.begin(), face.end(), description.lfFaceName);
    }
    HFONT font = CreateFontIndirectW(&description);
    if (font == nullptr) {
        return false;
    }
    if (!request.face.empty()) {
        // The font mapper hands out a substitute for a missing face; only the face asked for will do.
        wchar_t got[LF_FACESIZE] = {};
        HDC screen = GetDC(nullptr);
        HGDIOBJ previous = SelectObject(screen, font);
        GetTextFaceW(screen, LF_FACESIZE, got);
        SelectObject(screen, previous);
        ReleaseDC(nullptr, screen);
        if (lstrcmpiW(got, description.lfFaceName) != 0) {
            DeleteObject(font);
            return false;
        }
    }
    // The control switches to the new font and redraws before the old one is deleted.
    SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    auto& held = fonts_[id];
    if (held != nullptr) {
        DeleteObject(held);
    }
    held = font;
    return true;
}

ScreenRect Win32DialogWindow::ItemScreenRect(int id) const {
    RECT rect{};
    if (HWND item = Item(id)) {
        GetWindowRect(item, &rect);
    }
    // A missing item gives an all-zero rectangle.
    return {rect.left, rect.top, rect.right, rect.bottom};
}

void Win32DialogWindow::SetCheck(int id, bool checked) {
    CheckDlgButton(window_, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool Win32DialogWindow::IsChecked(int id) const {
    return IsDlgButtonChecked(window_, id) == BST_CHECKED;
}

int Win32DialogWindow::ListCount(int id) const {
    // LB_ERR, as from a missing item, counts as an empty list.
    return std::max(0, static_cast<int>(SendItem(id, LB_GETCOUNT)));
}

WString Win32DialogWindow::ListText(int id, int index) const {
    // Length first, so the buffer holds the whole string and its terminator.
    const LRESULT length = SendItem(id, LB_GETTEXTLEN, static_cast<WPARAM>(index));
    if (length == LB_ERR || length < 0) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT got = SendItem(id, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    return got == LB_ERR ? WString() : FromWideBuffer(text.data(), static_cast<std::size_t>(got));
}

void Win32DialogWindow::ListInsert(int id, int index, WStringView text) {
    const int count = ListCount(id);
    // An index outside 0 to count becomes -1, which appends: with 5 items, index 7 adds a sixth at
    // the end.
    const int at = (index < 0 || index > count) ? -1 : index;
    const std::wstring wide = ToWide(text);
    SendItem(id, LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(wide.c_str()));
}

void Win32DialogWindow::ListDelete(int id, int index) {
    SendItem(id, LB_DELETESTRING, static_cast<WPARAM>(index));
}

void Win32DialogWindow::ListReset(int id) {
    SendItem(id, LB_RESETCONTENT);
}

int Win32DialogWindow::ListSelection(int id) const {
    const LRESULT selection = SendItem(id, LB_GETCURSEL);
    return selection == LB_ERR ? -1 : static_cast<int>(selection);
}

void Win32DialogWindow::ListSetSelection(int id, int index) {
    SendItem(id, LB_SETCURSEL, static_cast<WPARAM>(index));
}

void Win32DialogWindow::ComboInsert(int id, int index, WStringView text) {
    const std::wstring wide = ToWide(text);
    SendItem(id, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(wide.c_str()));
}

int Win32DialogWindow::ComboCount(int id) const {
    return std::max(0, static_cast<int>(SendItem(id, CB_GETCOUNT)));
}

void Win32DialogWindow::ComboSetSelection(int id, int index) {
    // Windows clears the selection for an index without an item; not every implementation does.
    const bool hasItem = index >= 0 && index < ComboCount(id);
    // With 3 items, index 5 sends -1 and clears the selection.
    SendItem(id, CB_SETCURSEL, hasItem ? static_cast<WPARAM>(index) : static_cast<WPARAM>(-1));
}

int Win32DialogWindow::ComboSelection(int id) const {
    const LRESULT selection = SendItem(id, CB_GETCURSEL);
    return selection == CB_ERR ? -1 : static_cast<int>(selection);
}

void Win32DialogWindow::UpDownSetRange(int id, int lowest, int highest) {
    // The 32-bit messages, so the range and position are not limited to 16 bits.
    SendItem(id, UDM_SETRANGE32, static_cast<WPARAM>(lowest), static_cast<LPARAM>(highest));
}

void Win32DialogWindow::UpDownSetPos(int id, int position) {
    SendItem(id, UDM_SETPOS32, 0, static_cast<LPARAM>(position));
}

int Win32DialogWindow::UpDownPos(int id) const {
    return static_cast<int>(SendItem(id, UDM_GETPOS32));
}

void Win32DialogWindow::EditSetLimit(int id, int characters) {
    SendItem(id, EM_LIMITTEXT, static_cast<WPARAM>(characters));
}

void Win32DialogWindow::ListViewSetColumns(int id, const std::vector<ListColumn>& columns) {
    HWND list = Item(id);
    if (list == nullptr) {
        return;
    }
    // Column 0 is deleted until the list refuses, which removes every column.
    while (SendMessageW(list, LVM_DELETECOLUMN, 0, 0) != FALSE) {
    }
    int index = 0;
    for (const ListColumn& column : columns) {
        std::wstring heading = ToWide(column.heading);
        LVCOLUMNW description{};
        description.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        description.fmt = LVCFMT_LEFT;
        description.cx = column.width;
        description.pszText = heading.data();
        // Each column's subitem equals its position, so a row source's column argument is the
        // column's place in the list.
        description.iSubItem = index;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&description));
        ++index;
    }
    const DWORD extended = LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES;
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    // Only a list whose last column asks to fill is kept in fillingLists_, and set-up removes
    // lists that stop asking.
    if (!columns.empty() && columns.back().fill) {
        fillingLists_.insert(list);
    } else {
        fillingLists_.erase(list);
    }
    FillLastColumns();
}

void Win32DialogWindow::FillLastColumns() {
    // Run after column changes, column fitting and resizing, so the last column keeps reaching the
    // view's right edge.
    for (HWND list : fillingLists_) {
        const HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
        const int count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
        if (count > 0) {
            // The last column reaches the right edge of the view.
            SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(count - 1), LVSCW_AUTOSIZE_USEHEADER);
        }
    }
}

void Win32DialogWindow::ListViewFitColumn(int id, int column, WStringView widestText) {
    HWND list = Item(id);
    if (list == nullptr) {
        return;
    }
    // The list view draws a cell's text with this much room on either side.
    constexpr int kCellPadding = 12;
    const std::wstring text = ToWide(widestText);
    const int needed =
        static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.c_str()))) +
        kCellPadding;
    // Only ever widens: a string 88 pixels wide needs 100, so a column 80 wide becomes 100, and
    // one of 120 stays.
    if (needed > static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0))) {
        SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), needed);
        FillLastColumns();
    }
}

void Win32DialogWindow::ListViewSetRowSource(int id, std::function<WString(int row, int column)> source) {
    rowSources_[id] = std::move(source);
    // Invalidated so the visible cells ask for their text again through LVN_GETDISPINFOW.
    InvalidateRect(Item(id), nullptr, TRUE);
}

void Win32DialogWindow::ListViewSetRowCount(int id, int rows) {
    // Negative counts become 0; LVSICF_NOSCROLL keeps the scroll position while the count changes.
    SendItem(id, LVM_SETITEMCOUNT, static_cast<WPARAM>(std::max(rows, 0)), LVSICF_NOSCROLL);
}

int Win32DialogWindow::ListViewRowCount(int id) const {
    return static_cast<int>(SendItem(id, LVM_GETITEMCOUNT));
}

void Win32DialogWindow::ListViewSetRowSelected(int id, int row, bool selected) {
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED;
    state.state = selected ? LVIS_SELECTED : 0;
    // LVM_SETITEMSTATE with row -1 applies the state to every row.
    SendItem(id, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
}

bool Win32DialogWindow::ListViewIsRowSelected(int id, int row) const {
    return (SendItem(id, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

void Win32DialogWindow::ListViewSetSelectionMark(int id, int row) {
    SendItem(id, LVM_SETSELECTIONMARK, 0, static_cast<LPARAM>(row));
}

int Win32DialogWindow::ListViewSelectionMark(int id) const {
    return static_cast<int>(SendItem(id, LVM_GETSELECTIONMARK));
}

void Win32DialogWindow::AddTip(int id, WStringView text) {
    HWND item = Item(id);
    if (item == nullptr) {
        return;
    }
    // One tooltip control per dialog, made on the first tip and owned by the dialog window.
    if (tips_ == nullptr) {
        tips_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        if (tips_ == nullptr) {
            return;
        }
        // Wide enough to wrap, and so that "\n" starts a new line.
        SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, 400);
    }
    std::wstring copy = ToWide(text); // the control keeps its own copy
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    // The id is the control's handle, so the tip covers the whole control; it learns of the mouse
    // only through RelayToTips.
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(item);
    tool.hinst = GetModuleHandleW(nullptr);
    tool.lpszText = copy.data();
    SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Win32DialogWindow::MakeLink(int id, WStringView target, std::uint32_t rgb, bool tipShowsTarget) {
    if (HWND item = Item(id)) {
        // The colour arrives as 0xRRGGBB and is turned into a COLORREF here.
        Win32HyperLink::Attach(item, ToWide(target), ToColorRef(rgb), tipShowsTarget);
    }
}

void Win32DialogWindow::PaintBitmap(int bitmapId, int x, int y, std::uint32_t transparentRgb) {
    // Draws only during a paint, when Deliver has set the context.
    if (paintContext_ == nullptr) {
        return;
    }
    // Each bitmap is loaded on first use and kept in bitmaps_ until the destructor; a failed load
    // leaves a null entry that the next call tries again.
    HBITMAP& picture = bitmaps_[bitmapId];
    if (picture == nullptr) {
        picture = static_cast<HBITMAP>(
            LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0, 0, 0));
    }
    BITMAP size{};
    if (picture == nullptr || GetObjectW(picture, sizeof size, &size) == 0) {
        return;
    }
    const HDC target = paintContext_;
    const int width = size.bmWidth;
    const int height = size.bmHeight;
    // When the monochrome mask is ANDed onto the target, its 1 bits take the background colour and
    // its 0 bits the text colour, so white keeps the target and black clears it.
    const COLORREF oldBack = SetBkColor(target, RGB(255, 255, 255));
    const COLORREF oldText = SetTextColor(target, RGB(0, 0, 0));
    HDC image = CreateCompatibleDC(target);
    HDC maskContext = CreateCompatibleDC(target);
    HGDIOBJ oldImage = SelectObject(image, picture);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    HGDIOBJ oldMask = SelectObject(maskContext, mask);
    // Mask: 1 where the picture has the transparent colour, 0 elsewhere.
    const COLORREF oldImageBack = SetBkColor(image, ToColorRef(transparentRgb));
    BitBlt(maskContext, 0, 0, width, height, image, 0, 0, SRCCOPY);
    SetBkColor(image, oldImageBack);
    // XOR, AND with the mask, XOR again: transparent pixels leave the background as it was.
    BitBlt(target, x, y, width, height, image, 0, 0, SRCINVERT);
    BitBlt(target, x, y, width, height, maskContext, 0, 0, SRCAND);
    BitBlt(target, x, y, width, height, image, 0, 0, SRCINVERT);
    // Every selection and colour is restored before the objects go, so the paint context is left
    // as it was.
    SelectObject(maskContext, oldMask);
    SelectObject(image, oldImage);
    DeleteObject(mask);
    DeleteDC(maskContext);
    DeleteDC(image);
    SetBkColor(target, oldBack);
    SetTextColor(target, oldText);
}

} // namespace zarvo

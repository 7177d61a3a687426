/*
 * Turns a static control into a clickable link by subclassing it. The text is split at its first
 * <a>…</a> pair and painted as three runs, the middle one underlined in the given colour. Only the
 * painted rectangle of that run takes the mouse, and a click there opens the target through the
 * shell. Attach allocates the object and hands it to the subclass as its reference data.
 * WM_NCDESTROY removes the subclass and deletes the object, and WM_SETTEXT splits the new text
 * again.
 */
#include "platform/win32/Win32HyperLink.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cwctype>

namespace zarvo {
namespace {

// The same id must be given to SetWindowSubclass and RemoveWindowSubclass.
constexpr UINT_PTR kSubclassId = 0x5A4C; // any number of our own

// The start is clamped to the text's size, so a start past the end finds nothing instead of
// running out of range.
std::size_t FindNoCase(const std::wstring& text, const std::wstring& what, std::size_t from) {
    const auto at =
        std::search(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())), text.end(), what.begin(),
                    what.end(), [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
    return at == text.end() ? std::wstring::npos : static_cast<std::size_t>(at - text.begin());
}

std::wstring TextOf(HWND window) {
    // One extra character makes room for the terminator. The text is then cut to the count
    // actually copied, or to empty when the copy fails.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(std::max(0, GetWindowTextW(window, text.data(), static_cast<int>(text.size())))));
    return text;
}

} // namespace

// For example, "See <A>docs</a> now" gives open 4 and close 11, which splits into "See ", "docs"
// and " now". Without both tags, the whole text is the link.
Win32HyperLink::Parts Win32HyperLink::Split(const std::wstring& text) {
    const std::size_t open = FindNoCase(text, L"<a>", 0);
    const std::size_t close = open == std::wstring::npos ? std::wstring::npos : FindNoCase(text, L"</a>", open + 3);
    if (open == std::wstring::npos || close == std::wstring::npos) {
        return {L"", text, L""};
    }
    return {text.substr(0, open), text.substr(open + 3, close - open - 3), text.substr(close + 4)};
}

void Win32HyperLink::Attach(HWND control, std::wstring target, COLORREF colour, bool tipShowsTarget) {
    auto* link = new Win32HyperLink(control, std::move(target), colour);
    // A failed subclass would never see WM_NCDESTROY, so the object is freed here.
    if (SetWindowSubclass(control, &Win32HyperLink::Proc, kSubclassId, reinterpret_cast<DWORD_PTR>(link)) == FALSE) {
        delete link;
        return;
    }
    if (tipShowsTarget) {
        link->tip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, GetParent(control),
                                     nullptr, GetModuleHandleW(nullptr), nullptr);
        if (link->tip_ != nullptr) {
            TTTOOLINFOW tool{};
            tool.cbSize = TTTOOLINFOW_V2_SIZE;
            tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            tool.hwnd = GetParent(control);
            tool.uId = reinterpret_cast<UINT_PTR>(control);
            // The tooltip points into target_'s buffer, which lives as long as the link object.
            tool.lpszText = link->target_.data();
            SendMessageW(link->tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        }
    }
    InvalidateRect(control, nullptr, TRUE);
}

Win32HyperLink::Win32HyperLink(HWND control, std::wstring target, COLORREF colour)
    : control_(control), target_(std::move(target)), colour_(colour) {
    ReadText();
}

Win32HyperLink::~Win32HyperLink() {
    if (underlined_ != nullptr) {
        DeleteObject(underlined_);
    }
}

void Win32HyperLink::ReadText() {
    parts_ = Split(TextOf(control_));
}

bool Win32HyperLink::OverLink(POINT client) const {
    return PtInRect(&linkRect_, client) != FALSE;
}

void Win32HyperLink::Open() const {
    ShellExecuteW(nullptr, L"open", target_.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void Win32HyperLink::Paint() {
    PAINTSTRUCT paint{};
    HDC context = BeginPaint(control_, &paint);
    RECT client{};
    GetClientRect(control_, &client);
    HWND parent = GetParent(control_);
    // The parent paints the background through WM_CTLCOLORSTATIC, as it would for a plain static
    // control.
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(context), reinterpret_cast<LPARAM>(control_)));
    FillRect(context, &client, brush != nullptr ? brush : GetSysColorBrush(COLOR_3DFACE));
    SetBkMode(context, TRANSPARENT);

    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control_, WM_GETFONT, 0, 0));
    // The underlined font is made once, from the control's font at the first paint, and is kept
    // until the destructor deletes it.
    if (underlined_ == nullptr) {
        LOGFONTW description{};
        GetObjectW(font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
        description.lfUnderline = TRUE;
        underlined_ = CreateFontIndirectW(&description);
    }
    HGDIOBJ previous = SelectObject(context, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    const COLORREF textColour = GetTextColor(context);
    // Each run starts where the last ended. If "See " is 30 pixels wide, the link run starts at x
    // 30. Only the link run's rectangle is kept for OverLink.
    int x = 0;
    const auto draw = [&](const std::wstring& text, HGDIOBJ useFont, COLORREF colour) {
        SelectObject(context, useFont);
        SetTextColor(context, colour);
        SIZE extent{};
        GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &extent);
        TextOutW(context, x, 0, text.c_str(), static_cast<int>(text.size()));
        RECT drawn{x, 0, x + extent.cx, extent.cy};
        x += extent.cx;
        return drawn;
    };
    draw(parts_.before, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT), textColour);
    linkRect_ = draw(parts_.link, underlined_ != nullptr ? underlined_ : GetStockObject(DEFAULT_GUI_FONT), colour_);
    draw(parts_.after, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT), textColour);
    SelectObject(context, previous);
    EndPaint(control_, &paint);
}

LRESULT CALLBACK Win32HyperLink::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR data) {
    auto* self = reinterpret_cast<Win32HyperLink*>(data);
    switch (message) {
    case WM_PAINT:
        self->Paint();
        return 0;
    case WM_SETTEXT: {
        const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        self->ReadText();
        InvalidateRect(window, nullptr, TRUE);
        return result;
    }
    case WM_NCHITTEST: {
        // Screen coordinates are read as signed shorts, so positions left of or above the primary
        // monitor stay negative.
        POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ScreenToClient(window, &point);
        // Only the link takes the mouse; elsewhere the click belongs to the dialog.
        return self->OverLink(point) ? HTCLIENT : HTTRANSPARENT;
    }
    case WM_SETCURSOR:
        // This is reached over the link only, because elsewhere the hit test passes the mouse on.
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
    // The press is swallowed, and the click acts on release instead.
    case WM_LBUTTONDOWN:
        return 0;
    case WM_LBUTTONUP: {
        // Here the coordinates are already client-relative.
        const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (self->OverLink(point)) {
            self->Open();
        }
        return 0;
    }
    case WM_NCDESTROY:
        // The subclass is removed before the object goes, so no later message reaches freed data.
        RemoveWindowSubclass(window, &Win32HyperLink::Proc, kSubclassId);
        delete self;
        return DefSubclassProc(window, message, wParam, lParam);
    default:
        return DefSubclassProc(window, message, wParam, lParam);
    }
}

} // namespace zarvo

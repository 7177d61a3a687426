/*
 * Runs dialogs built from the shared templates on the Windows dialog manager and routes each of
 * their messages to the dialog's portable handler. Adopt puts a Win32DialogWindow into live_
 * before its window exists, and that object's address travels as the creation parameter to
 * DialogProc. DialogProc stores the address in DWLP_USER at WM_INITDIALOG and sends every later
 * message through Dispatch to Deliver. At WM_NCDESTROY an object moves from live_ to retired_, and
 * depth_ counts nested create, modal and dispatch calls so that retired objects are freed only
 * once the outermost one returns. RunMessageLoop lets handlers filter queued messages and runs
 * idle work when the queue is empty; the host also keeps tray icons and shows popup menus for its
 * windows.
 */
#include "platform/win32/Win32DialogHost.h"

#include "platform/win32/Win32DialogTemplateBuilder.h"
#include "platform/win32/Win32DialogWindow.h"
#include "platform/win32/WinText.h"
#include "ui/Messages.h"

#include <commctrl.h>
#include <shellapi.h>
#include <wtsapi32.h>

#include <algorithm>

namespace zarvo {
namespace {

// Messages that arrive before WM_INITDIALOG find DWLP_USER still zero, and messages after
// WM_NCDESTROY find it cleared by Deliver, so both get FALSE. The lParam of WM_INITDIALOG is the
// Win32DialogWindow that CreateModeless or RunModal passed as the creation parameter.
INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Win32DialogWindow* dialog = nullptr;
    if (message == WM_INITDIALOG) {
        dialog = reinterpret_cast<Win32DialogWindow*>(lParam);
        // Stored before Attach runs, so that any message Attach causes to be sent to the dialog
        // itself, such as WM_SETICON, already finds its object.
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        dialog->Attach(window);
    } else {
        dialog = reinterpret_cast<Win32DialogWindow*>(GetWindowLongPtrW(window, DWLP_USER));
    }
    if (dialog == nullptr) {
        return FALSE; // messages before WM_INITDIALOG, and after the end
    }
    return dialog->Host().Dispatch(*dialog, message, wParam, lParam);
}

// Messages whose answer is the dialog procedure's own return value rather than DWLP_MSGRESULT.
bool AnswersDirectly(UINT message) {
    // The CTLCOLOR range covers every control-colour message, whose answer is a brush, so one
    // comparison pair handles all of them.
    return message == WM_INITDIALOG || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) ||
           message == WM_COMPAREITEM || message == WM_VKEYTOITEM || message == WM_CHARTOITEM ||
           message == WM_QUERYDRAGICON;
}

// The computer woke from sleep, or the session was unlocked: Windows tells of
// each in a message of its own, the dialogs hear of both as one.
bool IsSessionResume(UINT message, WPARAM wParam) {
    return (message == WM_POWERBROADCAST && wParam == PBT_APMRESUMEAUTOMATIC) ||
           (message == WM_WTSSESSION_CHANGE && wParam == WTS_SESSION_UNLOCK);
}

// Windows without an owner hear of the session, as they hear of its end.
bool HasOwner(HWND window) {
    // Only unowned dialogs register for session notices and pass on resume and display changes;
    // owned dialogs skip them in Deliver.
    return GetWindow(window, GW_OWNER) != nullptr;
}

bool IsKeyMessage(UINT message) {
    return message >= WM_KEYFIRST && message <= WM_KEYLAST;
}

bool IsMouseMessage(UINT message) {
    return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
}

} // namespace

Win32DialogHost::Win32DialogHost() = default;

// Tray icons go first, while their windows still exist. Handlers are then detached, so the
// destruction below reaches no handler: Deliver returns FALSE for a dialog without one.
Win32DialogHost::~Win32DialogHost() {
    for (auto& [window, icon] : trayIcons_) {
        NOTIFYICONDATAW data{};
        data.cbSize = NOTIFYICONDATAW_V3_SIZE;
        data.hWnd = window;
        Shell_NotifyIconW(NIM_DELETE, &data);
        DestroyIcon(icon);
    }
    // Whatever is still open goes now, silently: its handler may be gone already.
    for (const auto& dialog : live_) {
        dialog->DetachHandler();
    }
    // Each DestroyWindow ends in WM_NCDESTROY, whose Deliver takes the dialog out of live_, so the
    // loop shrinks on every pass; owned dialogs that Windows destroys along with their owner leave
    // live_ the same way.
    while (!live_.empty()) {
        const HWND window = live_.back()->Handle();
        if (window == nullptr || !IsWindow(window)) {
            live_.pop_back();
            continue;
        }
        DestroyWindow(window);
    }
}

// The object exists before its window so that its address can be the creation parameter. An
// unknown template id yields null and adds nothing.
Win32DialogWindow* Win32DialogHost::Adopt(int templateId, DialogHandler& handler, bool modal) {
    const DialogTemplate* dialog = FindDialogTemplate(templateId);
    if (dialog == nullptr) {
        return nullptr;
    }
    live_.push_back(std::make_unique<Win32DialogWindow>(*this, handler, *dialog, modal));
    return live_.back().get();
}

// Moved rather than deleted, because this is usually called from inside the window's own message,
// with its object still in use further up the stack. A dialog that is not in live_ is left alone,
// so retiring twice does nothing.
void Win32DialogHost::Retire(Win32DialogWindow& window) {
    const auto it = std::find_if(live_.begin(), live_.end(), [&](const auto& held) { return held.get() == &window; });
    if (it != live_.end()) {
        retired_.push_back(std::move(*it));
        live_.erase(it);
    }
}

DialogWindow* Win32DialogHost::CreateModeless(int templateId, DialogHandler& handler, DialogWindow* owner) {
    Win32DialogWindow* window = Adopt(templateId, handler, false);
    if (window == nullptr) {
        return nullptr;
    }
    // Adopt has just found this template, so the lookup cannot yield null here.
    const DialogTemplate& dialog = *FindDialogTemplate(templateId);
    const std::vector<std::uint32_t> image = Win32DialogTemplateBuilder::Build(dialog);
    auto* ownerWindow = static_cast<Win32DialogWindow*>(owner);
    // WM_INITDIALOG, and WM_NCDESTROY for a dialog that closes during its own set-up, arrive
    // inside this call; raising depth_ keeps such an object alive until the call returns.
    ++depth_;
    HWND made = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(image.data()),
                                           ownerWindow != nullptr ? ownerWindow->Handle() : nullptr, &DialogProc,
                                           reinterpret_cast<LPARAM>(window));
    // When WM_NCDESTROY has already retired the object, this Retire finds nothing and changes
    // nothing.
    if (made == nullptr || !IsWindow(made)) {
        // Never made, or destroyed by its own initialisation.
        Retire(*window);
        window = nullptr;
    }
    // Only the outermost level frees retired objects: called from inside a handler, depth_ falls
    // back to 1, not 0, and the enclosing Dispatch does the freeing.
    if (--depth_ == 0) {
        retired_.clear();
    }
    return window;
}

// Returns -1 for an unknown template; otherwise the value given to EndDialog, or -1 when the
// dialog manager could not make the dialog.
int Win32DialogHost::RunModal(int templateId, DialogHandler& handler, DialogWindow* owner) {
    Win32DialogWindow* window = Adopt(templateId, handler, true);
    if (window == nullptr) {
        return -1;
    }
    const std::vector<std::uint32_t> image = Win32DialogTemplateBuilder::Build(*FindDialogTemplate(templateId));
    auto* ownerWindow = static_cast<Win32DialogWindow*>(owner);
    ++depth_;
    const INT_PTR result = DialogBoxIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(image.data()),
        ownerWindow != nullptr ? ownerWindow->Handle() : nullptr, &DialogProc, reinterpret_cast<LPARAM>(window));
    // After a normal end WM_NCDESTROY has already retired the object, and depth_ kept it in
    // retired_, so reading window here stays valid. An object still found in live_, or one never
    // attached, has not gone through destruction.
    if (Find(window->Handle()) == window || window->Handle() == nullptr) {
        Retire(*window); // it never came to life
    }
    if (--depth_ == 0) {
        retired_.clear();
    }
    return static_cast<int>(result);
}

// GetMessageW gives -1 on error, which is skipped, and 0 on WM_QUIT, whose wParam is the code
// given to PostQuit.
int Win32DialogHost::RunMessageLoop() {
    MSG message{};
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == -1) {
            continue;
        }
        if (got == 0) {
            return static_cast<int>(message.wParam);
        }
        if (!PreTranslate(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // After a message that counts, idle handlers are repeated while the queue stays empty and
        // at least one of them asks for more; any queued message ends the repetition without being
        // removed.
        if (CountsForIdle(message.message)) {
            MSG next{};
            while (PeekMessageW(&next, nullptr, 0, 0, PM_NOREMOVE) == FALSE && RunIdleHandlers()) {
            }
        }
    }
}

// Mouse moves, paints and the caret timer arrive all the time, so counting them would make idle
// handlers run almost continuously.
bool Win32DialogHost::CountsForIdle(UINT message) {
    constexpr UINT kSystemTimer = 0x0118; // the caret's blink
    return message != WM_MOUSEMOVE && message != WM_NCMOUSEMOVE && message != WM_PAINT && message != kSystemTimer;
}

bool Win32DialogHost::RunIdleHandlers() {
    bool more = false;
    for (Win32DialogWindow* dialog : NewestFirst()) {
        if (IsLive(dialog) && dialog->Handler() != nullptr) {
            // OnIdle is called before the ||, so every live handler runs on each pass even after
            // an earlier one has asked for more.
            more = dialog->Handler()->OnIdle() || more;
        }
    }
    return more;
}

std::vector<Win32DialogWindow*> Win32DialogHost::NewestFirst() const {
    std::vector<Win32DialogWindow*> dialogs;
    for (auto it = live_.rbegin(); it != live_.rend(); ++it) {
        dialogs.push_back(it->get());
    }
    return dialogs;
}

// A pointer from an earlier snapshot counts as live only while live_ still holds it under its
// handle; once retired its handle no longer maps to it.
bool Win32DialogHost::IsLive(Win32DialogWindow* dialog) const {
    return Find(dialog->Handle()) == dialog;
}

// Three passes over one snapshot: handler filters, tooltip relaying for mouse messages, and
// keyboard navigation for modeless dialogs.
bool Win32DialogHost::PreTranslate(MSG& message) {
    // The handlers may create or destroy dialogs: walk a snapshot.
    const std::vector<Win32DialogWindow*> dialogs = NewestFirst();
    for (Win32DialogWindow* dialog : dialogs) {
        if (!IsLive(dialog) || dialog->Handler() == nullptr) {
            continue;
        }
        Message filtered{message.message, message.wParam, message.lParam};
        const bool claimed = dialog->Handler()->PreTranslate(filtered);
        // A filter may rewrite a key message's wParam; the new value goes to later filters and to
        // TranslateMessage and DispatchMessageW.
        if (IsKeyMessage(message.message)) {
            // A key the filter blanked out goes no further.
            if (message.wParam != 0 && filtered.wParam == 0) {
                return true;
            }
            message.wParam = filtered.wParam;
        }
        if (claimed) {
            return true;
        }
    }
    // Tooltip controls learn of the mouse only through relaying, since mouse messages go to the
    // controls beneath the pointer.
    if (IsMouseMessage(message.message)) {
        for (Win32DialogWindow* dialog : dialogs) {
            if (IsLive(dialog)) {
                dialog->RelayToTips(message);
            }
        }
    }
    for (Win32DialogWindow* dialog : dialogs) {
        // IsDialogMessageW gives modeless dialogs Tab, arrow and Enter handling; modal dialogs are
        // left out because the dialog manager's own modal loop does this for them.
        if (IsLive(dialog) && !dialog->IsModal() && dialog->Handle() != nullptr &&
            IsDialogMessageW(dialog->Handle(), &message) != FALSE) {
            return true;
        }
    }
    return false;
}

// The depth count around delivery keeps a window destroyed inside its own handler allocated until
// the outermost message is done, and frees it right after.
INT_PTR Win32DialogHost::Dispatch(Win32DialogWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    ++depth_;
    const INT_PTR result = Deliver(window, message, wParam, lParam);
    if (--depth_ == 0) {
        retired_.clear();
    }
    return result;
}

INT_PTR Win32DialogHost::Deliver(Win32DialogWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND handle = window.Handle();
    if (message == WM_NCDESTROY) {
        // Cleared first, so that DialogProc ignores anything sent to this handle from now on;
        // Retire then moves the object, which Dispatch frees when depth_ reaches 0.
        SetWindowLongPtrW(handle, DWLP_USER, 0);
        Retire(window);
        return FALSE;
    }
    DialogHandler* handler = window.Handler();
    // After WM_DESTROY, or after the host's destructor, the handler is gone, and every message
    // gets FALSE so the dialog manager's default processing runs.
    if (handler == nullptr) {
        return FALSE;
    }
    std::intptr_t answer = 0;
    // Answered TRUE whether or not the window is unowned, so owned dialogs swallow the notice too.
    if (IsSessionResume(message, wParam)) {
        if (!HasOwner(handle)) {
            handler->HandleMessage(window, Message{msg::SessionResumed, 0, 0}, &answer);
        }
        return TRUE;
    }
    if (message == WM_DISPLAYCHANGE) {
        if (!HasOwner(handle)) {
            handler->HandleMessage(window, Message{msg::ScreensChanged, 0, 0}, &answer);
        }
        return TRUE;
    }
    switch (message) {
    case WM_INITDIALOG:
        // The unlock is told only to the windows that ask for it.
        if (!HasOwner(handle)) {
            // WM_WTSSESSION_CHANGE reaches only windows registered here, and WM_DESTROY
            // unregisters the same unowned set.
            WTSRegisterSessionNotification(handle, NOTIFY_FOR_THIS_SESSION);
        }
        break;
    case WM_NOTIFY: {
        // The lParam of WM_NOTIFY points at the notifying control's NMHDR.
        const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
        LRESULT served = 0;
        if (window.HandleHostNotify(header, &served)) {
            // A dialog procedure answers WM_NOTIFY through DWLP_MSGRESULT, not its return value.
            SetWindowLongPtrW(handle, DWLP_MSGRESULT, served);
            return TRUE;
        }
        break; // the header has the layout the portable side reads: passed on as it is
    }
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC context = BeginPaint(handle, &paint);
        // The paint context is set only between BeginPaint and EndPaint, so PaintBitmap draws only
        // while the handler serves msg::Paint.
        window.SetPaintContext(context);
        handler->HandleMessage(window, Message{msg::Paint, wParam, lParam}, &answer);
        window.SetPaintContext(nullptr);
        EndPaint(handle, &paint);
        // TRUE whatever the handler did, because BeginPaint has already validated the update
        // region.
        return TRUE;
    }
    case WM_GETMINMAXINFO:
        // LimitTracking refuses for dialogs that PrepareResizing did not set up, leaving the
        // default limits.
        if (window.LimitTracking(*reinterpret_cast<MINMAXINFO*>(lParam))) {
            return TRUE;
        }
        break;
    case WM_SIZE:
        window.FollowSize();
        break;
    case WM_DESTROY:
        if (!HasOwner(handle)) {
            WTSUnRegisterSessionNotification(handle);
        }
        // The handler hears of the destruction once and is then detached, so no later message for
        // this window reaches it.
        handler->HandleMessage(window, Message{msg::Destroy, wParam, lParam}, &answer);
        window.DetachHandler();
        return FALSE;
    default:
        break;
    }
    // Unhandled messages get FALSE and so the default processing; for WM_INITDIALOG, TRUE lets the
    // dialog manager set the focus itself.
    if (!handler->HandleMessage(window, Message{message, wParam, lParam}, &answer)) {
        // Unhandled, the dialog manager still gives the first tab stop the focus.
        return message == WM_INITDIALOG ? TRUE : FALSE;
    }
    // For these messages the return value itself is the answer, such as a brush handle for a
    // CTLCOLOR message.
    if (AnswersDirectly(message)) {
        return static_cast<INT_PTR>(answer);
    }
    // The handler may have destroyed the window while serving the message; then no result is
    // written.
    if (IsWindow(handle)) {
        SetWindowLongPtrW(handle, DWLP_MSGRESULT, answer);
    }
    return TRUE;
}

void Win32DialogHost::PostQuit(int exitCode) {
    // RunMessageLoop ends when GetMessageW takes the resulting WM_QUIT, returning exitCode.
    PostQuitMessage(exitCode);
}

Win32DialogWindow* Win32DialogHost::Find(HWND window) const {
    // Adopted dialogs have a null handle until Attach, so without this check a null handle would
    // match one of them.
    if (window == nullptr) {
        return nullptr;
    }
    for (const auto& dialog : live_) {
        if (dialog->Handle() == window) {
            return dialog.get();
        }
    }
    return nullptr;
}

DialogWindow* Win32DialogHost::ActiveWindow() {
    // A message box or other window of the system's counts as the dialog that owns it.
    for (HWND window = GetActiveWindow(); window != nullptr; window = GetWindow(window, GW_OWNER)) {
        if (Win32DialogWindow* dialog = Find(window)) {
            return dialog;
        }
    }
    return nullptr;
}

unsigned Win32DialogHost::RegisterMessage(WStringView name) {
    // The same name gives the same message number to every process that registers it.
    return RegisterWindowMessageW(ToWide(name).c_str());
}

bool Win32DialogHost::TrayAdd(DialogWindow& owner, unsigned callbackMessage, int iconId, WStringView tip) {
    const HWND window = static_cast<Win32DialogWindow&>(owner).Handle();
    // One icon per window, loaded on the first call and reused by later ones, which only change
    // the tip and callback message; TrayDelete or the destructor frees it.
    HICON& icon = trayIcons_[window];
    if (icon == nullptr) {
        icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconId), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    }
    NOTIFYICONDATAW data{};
    data.cbSize = NOTIFYICONDATAW_V3_SIZE;
    data.hWnd = window;
    // uID stays 0 in every call here, so each window has at most one tray icon.
    data.uID = 0;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO;
    data.uCallbackMessage = callbackMessage;
    data.hIcon = icon;
    const std::wstring text = ToWide(tip);
    // Truncated to szTip, lstrcpynW always leaving room for the terminator.
    lstrcpynW(data.szTip, text.c_str(), static_cast<int>(std::size(data.szTip)));
    data.dwInfoFlags = NIIF_INFO; // with no info text, no balloon shows
    // An add fails both without a notification area and when the icon is there
    // already; only in the second case can the icon still be changed.
    return Shell_NotifyIconW(NIM_ADD, &data) != FALSE || Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void Win32DialogHost::TrayDelete(DialogWindow& owner) {
    const HWND window = static_cast<Win32DialogWindow&>(owner).Handle();
    NOTIFYICONDATAW data{};
    data.cbSize = NOTIFYICONDATAW_V3_SIZE;
    data.hWnd = window;
    data.uID = 0;
    // For a window without an icon the delete fails quietly and no map entry is touched.
    Shell_NotifyIconW(NIM_DELETE, &data);
    const auto held = trayIcons_.find(window);
    if (held != trayIcons_.end()) {
        if (held->second != nullptr) {
            DestroyIcon(held->second);
        }
        trayIcons_.erase(held);
    }
}

void Win32DialogHost::TrackPopupMenu(DialogWindow& owner, const std::vector<MenuItem>& items, ScreenPoint at) {
    const HWND window = static_cast<Win32DialogWindow&>(owner).Handle();
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) {
        return;
    }
    for (const MenuItem& item : items) {
        // An entry with id 0 and no text becomes a separator.
        if (item.id == 0 && item.text.empty()) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(item.id), ToWide(item.text).c_str());
        }
    }
    // Without this the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(window);
    ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
    DestroyMenu(menu);
}

ScreenPoint Win32DialogHost::CursorPos() {
    POINT point{};
    // Screen coordinates, the same space TrackPopupMenu takes its point in.
    GetCursorPos(&point);
    return {point.x, point.y};
}

} // namespace zarvo

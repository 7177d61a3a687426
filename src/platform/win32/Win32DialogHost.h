#pragma once

#include "platform/DialogHost.h"
#include "platform/win32/Win32Dispatcher.h"

#include <windows.h>

#include <map>
#include <memory>
#include <vector>

namespace zarvo {

class Win32DialogWindow;

// Dialogs from the shared templates, made by the dialog manager from
// in-memory templates; one dialog procedure hands every message to the
// dialog's handler. Create and use on the user-interface thread.
class Win32DialogHost : public DialogHost {
public:
    Win32DialogHost();
    ~Win32DialogHost() override;
    Win32DialogHost(const Win32DialogHost&) = delete;
    Win32DialogHost& operator=(const Win32DialogHost&) = delete;

    DialogWindow* CreateModeless(int templateId, DialogHandler& handler, DialogWindow* owner) override;
    int RunModal(int templateId, DialogHandler& handler, DialogWindow* owner) override;
    int RunMessageLoop() override;
    void PostQuit(int exitCode) override;
    DialogWindow* ActiveWindow() override;
    // The taskbar holds every minimised window.
    bool CanMinimize() const override { return true; }

    unsigned RegisterMessage(WStringView name) override;
    bool TrayAdd(DialogWindow& owner, unsigned callbackMessage, int iconId, WStringView tip) override;
    void TrayDelete(DialogWindow& owner) override;
    void TrackPopupMenu(DialogWindow& owner, const std::vector<MenuItem>& items, ScreenPoint at) override;
    ScreenPoint CursorPos() override;

    Dispatcher& dispatcher() override { return dispatcher_; }

    // The dialog of a window handle, or null when it is none of ours.
    Win32DialogWindow* Find(HWND window) const;
    // One pass of the loop's filtering: true when the message is taken and
    // must not be translated and dispatched.
    bool PreTranslate(MSG& message);
    // The dialog procedure's work, for one of our windows.
    INT_PTR Dispatch(Win32DialogWindow& window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    Win32DialogWindow* Adopt(int templateId, DialogHandler& handler, bool modal);
    void Retire(Win32DialogWindow& window);
    INT_PTR Deliver(Win32DialogWindow& window, UINT message, WPARAM wParam, LPARAM lParam);
    // A copy of the live dialogs, for walks during which handlers may create
    // or destroy some; IsLive tells which are still there.
    std::vector<Win32DialogWindow*> NewestFirst() const;
    bool IsLive(Win32DialogWindow* dialog) const;
    static bool CountsForIdle(UINT message);
    // Every live dialog's idle handler once; true when one asks for more.
    bool RunIdleHandlers();

    Win32Dispatcher dispatcher_;
    // In order of creation; the newest dialog filters messages first.
    std::vector<std::unique_ptr<Win32DialogWindow>> live_;
    // Windows destroyed while one of their own messages is still being handled
    // further up the stack are freed once the outermost message is done.
    std::vector<std::unique_ptr<Win32DialogWindow>> retired_;
    int depth_ = 0;
    std::map<HWND, HICON> trayIcons_;
};

} // namespace zarvo

#pragma once

#include "common/Text.h"
#include "platform/DialogWindow.h"

#include <cstdint>
#include <vector>

namespace zarvo {

class Dispatcher;
struct Message;

// The behaviour of one dialog, written once for every host. The host turns
// its native events into messages (src/ui/Messages.h) and hands them here.
class DialogHandler {
public:
    virtual ~DialogHandler() = default;

    // True when the message was handled; *result is then its answer.
    virtual bool HandleMessage(DialogWindow& window, const Message& message, std::intptr_t* result) = 0;
    // Every message of the thread's loop passes here before it is dispatched
    // (keyboard and mouse messages at least). The filter may change it;
    // true claims it, and it goes no further.
    virtual bool PreTranslate(Message& message) {
        (void)message;
        return false;
    }
    // Called once each time the thread's loop runs out of messages (after
    // one that is not mere mouse movement, painting or a caret blink). True
    // asks to be called again before the loop waits; none of ours needs it.
    virtual bool OnIdle() { return false; }
};

// The name Windows broadcasts under when its taskbar (and its notification
// area) is made; the other hosts send it too when a notification area appears.
inline constexpr char16_t kTrayCreatedMessage[] = u"TaskbarCreated";

struct MenuItem {
    int id = 0; // 0 with an empty text: a separator
    WString text;
};

// The platform's windowing: dialogs built from the templates of resources/,
// the message loop, the notification-area icon and popup menus.
class DialogHost {
public:
    virtual ~DialogHost() = default;

    // Creates a modeless dialog from a template; the handler gets
    // msg::InitDialog before this returns. Null when the window could not be
    // made or was destroyed during its initialisation.
    virtual DialogWindow* CreateModeless(int templateId, DialogHandler& handler, DialogWindow* owner) = 0;
    // Runs a modal dialog until DialogWindow::EndModal; returns its result.
    virtual int RunModal(int templateId, DialogHandler& handler, DialogWindow* owner) = 0;
    // Runs the loop until PostQuit; returns the exit code given to it.
    virtual int RunMessageLoop() = 0;
    virtual void PostQuit(int exitCode) = 0;
    // The window that is active now, or null.
    virtual DialogWindow* ActiveWindow() = 0;
    // Whether a window shown minimised stays where the person finds it again
    // (a taskbar, a dock). Some window systems tell a program neither whether
    // its window can be minimised nor where it then goes: there a minimised
    // window may be lost from sight, or shown as if it had not been minimised.
    virtual bool CanMinimize() const = 0;

    // A message number of the program's own, the same for the same name.
    virtual unsigned RegisterMessage(WStringView name) = 0;
    // The notification-area icon; mouse events come to the owner's handler as
    // callbackMessage with the mouse message (msg::LButtonUp, ...) in lParam.
    // True when the icon is in a notification area afterwards, added now or
    // there already; false when there is none to hold it. When one appears
    // later (or the one there starts again), every owner that asked gets the
    // message registered as kTrayCreatedMessage and may add its icon again.
    virtual bool TrayAdd(DialogWindow& owner, unsigned callbackMessage, int iconId, WStringView tip) = 0;
    virtual void TrayDelete(DialogWindow& owner) = 0;
    // Shows a popup menu with its top left corner at the point; a chosen item
    // comes to the owner's handler as msg::Command with its id.
    virtual void TrackPopupMenu(DialogWindow& owner, const std::vector<MenuItem>& items, ScreenPoint at) = 0;
    virtual ScreenPoint CursorPos() = 0;

    virtual Dispatcher& dispatcher() = 0;

    // True once the session has begun to end under the program; a host that
    // closes open boxes unanswered to get there tells it so (the others
    // answer false).
    virtual bool SessionEnding() const { return false; }
};

} // namespace zarvo

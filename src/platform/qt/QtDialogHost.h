#pragma once

#include "platform/DialogHost.h"
#include "platform/qt/QtDispatcher.h"
#include "platform/qt/QtMessageFilter.h"

#include <QPointer>

#include <map>

class QSystemTrayIcon;

namespace zarvo {

class QtDialogWindow;

// Dialogs from the templates as Qt windows, the application's event loop, the
// notification-area icon and popup menus. Made and used on the thread of the
// QApplication, which must exist first.
class QtDialogHost : public DialogHost {
public:
    QtDialogHost();
    ~QtDialogHost() override;

    DialogWindow* CreateModeless(int templateId, DialogHandler& handler, DialogWindow* owner) override;
    int RunModal(int templateId, DialogHandler& handler, DialogWindow* owner) override;
    int RunMessageLoop() override;
    void PostQuit(int exitCode) override;
    DialogWindow* ActiveWindow() override;

    unsigned RegisterMessage(WStringView name) override;
    bool TrayAdd(DialogWindow& owner, unsigned callbackMessage, int iconId, WStringView tip) override;
    void TrayDelete(DialogWindow& owner) override;
    void TrackPopupMenu(DialogWindow& owner, const std::vector<MenuItem>& items, ScreenPoint at) override;
    ScreenPoint CursorPos() override;

    Dispatcher& dispatcher() override { return dispatcher_; }

    // The desktop session is ending: every window without an owner gets
    // msg::QueryEndSession, as Windows sends it. Called by the session manager's
    // request to save state.
    void EndSession();

    // The tray icon shown for a window, if any (for tests).
    QSystemTrayIcon* TrayIconOf(DialogWindow& owner) const;

private:
    QtDialogWindow* Make(int templateId, DialogHandler& handler, DialogWindow* owner);
    void RunIdleHandlers();

    QtDispatcher dispatcher_;
    QtMessageFilter filter_;
    std::map<WString, unsigned> registered_;
    std::map<DialogWindow*, QPointer<QSystemTrayIcon>> trays_;
    QMetaObject::Connection idle_;
    bool quitAsked_ = false;
    int quitCode_ = 0;
};

} // namespace zarvo

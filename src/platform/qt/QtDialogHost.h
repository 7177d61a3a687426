#pragma once

#include "platform/DialogHost.h"
#include "platform/qt/QtDispatcher.h"
#include "platform/qt/QtMessageFilter.h"
#include "platform/qt/QtStatusNotifierItem.h"
#include "platform/qt/QtTrayAnnouncements.h"

#include <QPointer>
#include <QTimer>

#include <map>
#include <vector>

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
    // Not on Wayland, whose windows neither learn whether they can be
    // minimised nor where they go; X11 window managers put them in a taskbar.
    bool CanMinimize() const override;

    unsigned RegisterMessage(WStringView name) override;
    bool TrayAdd(DialogWindow& owner, unsigned callbackMessage, int iconId, WStringView tip) override;
    void TrayDelete(DialogWindow& owner) override;
    void TrackPopupMenu(DialogWindow& owner, const std::vector<MenuItem>& items, ScreenPoint at) override;
    ScreenPoint CursorPos() override;

    Dispatcher& dispatcher() override { return dispatcher_; }

    // The desktop session is ending, and the program with it: every window
    // without an owner gets msg::QueryEndSession and then msg::EndSession, as
    // Windows sends them. Boxes and menus are closed unanswered from now on,
    // and the messages wait until the loops of those open now have returned.
    // Called by the session manager's request to save state and for the
    // signals that end a session; later calls add nothing.
    void EndSession();
    bool SessionEnding() const override { return sessionEnding_; }
    // The computer woke or the session was unlocked: every window without an
    // owner gets msg::SessionResumed, as the Windows host gives it.
    void SessionResumed();
    // The same for msg::ScreensChanged: a screen came, went or moved.
    void ScreensChanged();

    // The tray icon shown for a window, if any (for tests): Qt's own, or the
    // item for a StatusNotifierItem host that came after Qt looked.
    QObject* TrayIconOf(DialogWindow& owner) const;

private:
    QtDialogWindow* Make(int templateId, DialogHandler& handler, DialogWindow* owner);
    void DeliverToWindowsWithoutOwner(const Message& message);
    void EndStep();
    bool CloseNestedLoops();
    // Qt's notification area, or a StatusNotifierItem host Qt did not see.
    bool TrayAvailable() const;
    // Tells the windows that found no notification area once one is there.
    void LookForTray();
    void RunIdleHandlers();

    QtDispatcher dispatcher_;
    QtMessageFilter filter_;
    std::map<WString, unsigned> registered_;
    std::map<DialogWindow*, QPointer<QObject>> trays_;
    std::vector<QPointer<QtDialogWindow>> trayWaiters_;
    QtTrayAnnouncements trayAnnouncements_;
    bool trayWaited_ = false;
    QtStatusNotifierHosts sniHosts_;
    // While a host lays out the tray menu: where the dialog's menu goes
    // instead of popping up.
    std::vector<MenuItem>* menuTaken_ = nullptr;
    QMetaObject::Connection idle_;
    bool quitAsked_ = false;
    QTimer endSteps_;
    bool sessionEnding_ = false;
    bool endDelivered_ = false;
    int mainLoopLevel_ = 0; // the thread's loop level inside RunMessageLoop, 0 outside
    int quitCode_ = 0;
};

} // namespace zarvo

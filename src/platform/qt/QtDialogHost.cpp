#include "platform/qt/QtDialogHost.h"

#include <QSessionManager>
#include <algorithm>
#include <vector>

#include "platform/qt/QtDialogWindow.h"
#include "platform/qt/QtImages.h"
#include "platform/qt/QtText.h"
#include "ui/ControlIds.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QThread>

namespace zarvo {
namespace {

constexpr unsigned kFirstRegisteredMessage = 0xC000;
constexpr unsigned kLButtonDoubleClick = 0x0203;
constexpr unsigned kMButtonUp = 0x0208;
// How often the end of the session looks for boxes to close and whether their loops have returned.
constexpr int kEndStepMs = 20;

// A menu's choice arrives as a command after the menu has gone, as a posted one would.
void PostCommand(QtDialogWindow& window, int id) {
    QPointer<QtDialogWindow> target(&window);
    QMetaObject::invokeMethod(
        &window,
        [target, id] {
            if (!target.isNull()) {
                target->DeliverCommand(id, notify::Clicked);
            }
        },
        Qt::QueuedConnection);
}

} // namespace

QtDialogHost::QtDialogHost() {
    // The main dialog lives hidden in the tray for most of the run.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QtImages::Icon(idi::Program));
    qApp->installEventFilter(&filter_);
    // Logging out: the session manager asks each program to save its state first.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [this](QSessionManager&) { EndSession(); });
    endSteps_.setInterval(kEndStepMs);
    QObject::connect(&endSteps_, &QTimer::timeout, [this] { EndStep(); });
    // The loop is about to wait: it has run out of events.
    idle_ = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, qApp,
                             [this] { RunIdleHandlers(); });
}

bool QtDialogHost::TrayAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable() || sniHosts_.Present();
}

void QtDialogHost::LookForTray() {
    if (!TrayAvailable()) {
        return;
    }
    trayAnnouncements_.Stop();
    trayWaited_ = false;
    // Taken first: an owner's answer may ask again and so start a new wait.
    const std::vector<QPointer<QtDialogWindow>> waiting = std::move(trayWaiters_);
    trayWaiters_.clear();
    const unsigned created = RegisterMessage(kTrayCreatedMessage);
    for (const auto& window : waiting) {
        if (!window.isNull() && !window->destroyed()) {
            window->Deliver(Message{created, 0, 0});
        }
    }
}

void QtDialogHost::RunIdleHandlers() {
    // Collected first: a handler may destroy its window.
    std::vector<QPointer<QtDialogWindow>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = dynamic_cast<QtDialogWindow*>(widget)) {
            windows.emplace_back(window);
        }
    }
    for (const auto& window : windows) {
        if (!window.isNull() && !window->destroyed()) {
            window->handler().OnIdle();
        }
    }
}

void QtDialogHost::EndSession() {
    if (sessionEnding_) {
        return;
    }
    sessionEnding_ = true;
    endSteps_.start();
    EndStep();
}

void QtDialogHost::SessionResumed() {
    if (!sessionEnding_) {
        DeliverToWindowsWithoutOwner(Message{msg::SessionResumed, 0, 0});
    }
}

void QtDialogHost::ScreensChanged() {
    if (!sessionEnding_) {
        DeliverToWindowsWithoutOwner(Message{msg::ScreensChanged, 0, 0});
    }
}

void QtDialogHost::EndStep() {
    // What opened a box or menu goes on once its loop returns, and may still
    // use the windows: they may only go after that. Nobody is there to answer
    // now, so a box that the end itself brings up (a restore that fails) is
    // closed as well, on a later step.
    if (CloseNestedLoops() || endDelivered_) {
        return;
    }
    endDelivered_ = true;
    DeliverToWindowsWithoutOwner(Message{msg::QueryEndSession, 0, 0});
    DeliverToWindowsWithoutOwner(Message{msg::EndSession, 1, 0});
}

void QtDialogHost::DeliverToWindowsWithoutOwner(const Message& message) {
    // Collected first: a handler may destroy its window, and the list with it.
    std::vector<QPointer<QtDialogWindow>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = dynamic_cast<QtDialogWindow*>(widget);
        if (window != nullptr && window->parentWidget() == nullptr) {
            windows.emplace_back(window);
        }
    }
    for (const auto& window : windows) {
        if (!window.isNull() && !window->destroyed()) {
            window->Deliver(message);
        }
    }
}

bool QtDialogHost::CloseNestedLoops() {
    if (QThread::currentThread()->loopLevel() <= mainLoopLevel_) {
        return false;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible()) {
            continue;
        }
        if (widget->windowType() == Qt::Popup) {
            widget->close();
        } else if (auto* dialog = qobject_cast<QDialog*>(widget); dialog != nullptr && dialog->isModal()) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                qWarning("Closed unanswered at the end of the session: %s", qPrintable(box->text()));
            }
            dialog->reject();
        }
    }
    return true;
}

QtDialogHost::~QtDialogHost() {
    QObject::disconnect(idle_);
    qApp->removeEventFilter(&filter_);
    for (auto& [owner, icon] : trays_) {
        delete icon.data();
    }
}

QtDialogWindow* QtDialogHost::Make(int templateId, DialogHandler& handler, DialogWindow* owner) {
    const DialogTemplate* found = FindDialogTemplate(templateId);
    if (found == nullptr) {
        return nullptr;
    }
    return new QtDialogWindow(*found, handler, dynamic_cast<QtDialogWindow*>(owner));
}

DialogWindow* QtDialogHost::CreateModeless(int templateId, DialogHandler& handler, DialogWindow* owner) {
    QtDialogWindow* window = Make(templateId, handler, owner);
    if (window == nullptr) {
        return nullptr;
    }
    QPointer<QtDialogWindow> alive(window);
    window->Deliver(Message{msg::InitDialog, 0, 0});
    if (alive.isNull() || window->destroyed()) {
        return nullptr;
    }
    return window;
}

int QtDialogHost::RunModal(int templateId, DialogHandler& handler, DialogWindow* owner) {
    QtDialogWindow* window = Make(templateId, handler, owner);
    if (window == nullptr) {
        return -1;
    }
    QPointer<QtDialogWindow> alive(window);
    window->setWindowModality(Qt::ApplicationModal);
    window->Deliver(Message{msg::InitDialog, 0, 0});
    if (alive.isNull() || window->destroyed()) {
        return -1;
    }
    int result = window->modalResult();
    if (!window->endModalAsked()) {
        window->SetModalRunning(true);
        window->exec();
        if (alive.isNull()) {
            return result;
        }
        window->SetModalRunning(false);
        result = window->modalResult();
    }
    window->Destroy();
    return result;
}

int QtDialogHost::RunMessageLoop() {
    // A quit asked for before the loop ran (a start that failed) ends it at once.
    if (quitAsked_) {
        quitAsked_ = false;
        return quitCode_;
    }
    mainLoopLevel_ = QThread::currentThread()->loopLevel() + 1;
    const int code = QApplication::exec();
    mainLoopLevel_ = 0;
    quitAsked_ = false;
    return code;
}

void QtDialogHost::PostQuit(int exitCode) {
    quitAsked_ = true;
    quitCode_ = exitCode;
    QCoreApplication::exit(exitCode);
}

DialogWindow* QtDialogHost::ActiveWindow() {
    QWidget* active = QApplication::activeModalWidget();
    if (dynamic_cast<QtDialogWindow*>(active) == nullptr) {
        active = QApplication::activeWindow();
    }
    auto* window = dynamic_cast<QtDialogWindow*>(active);
    return window != nullptr && !window->destroyed() ? window : nullptr;
}

bool QtDialogHost::CanMinimize() const {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

unsigned QtDialogHost::RegisterMessage(WStringView name) {
    WString key(name);
    for (char16_t& c : key) {
        c = FoldCase(c);
    }
    const auto [found, added] =
        registered_.emplace(key, kFirstRegisteredMessage + static_cast<unsigned>(registered_.size()));
    (void)added;
    return found->second;
}

bool QtDialogHost::TrayAdd(DialogWindow& owner, unsigned callbackMessage, int iconId, WStringView tip) {
    auto* window = dynamic_cast<QtDialogWindow*>(&owner);
    if (window == nullptr) {
        return false;
    }
    if (!TrayAvailable()) {
        if (std::find(trayWaiters_.begin(), trayWaiters_.end(), window) == trayWaiters_.end()) {
            trayWaiters_.emplace_back(window);
        }
        // A tray taking its place on the display, or a StatusNotifierItem
        // watcher taking its bus name, ends the wait the moment it happens;
        // nothing is polled meanwhile, so an idle program stays asleep.
        trayWaited_ = true;
        trayAnnouncements_.Watch([this] { LookForTray(); });
        sniHosts_.Watch([this] {
            if (trayWaited_) {
                LookForTray();
            }
        });
        return false;
    }
    auto& slot = trays_[&owner];
    if (!slot.isNull()) {
        return true;
    }
    QPointer<QtDialogWindow> target(window);
    const auto deliver = [target, callbackMessage](QSystemTrayIcon::ActivationReason reason) {
        if (target.isNull()) {
            return;
        }
        unsigned mouse = 0;
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            mouse = msg::LButtonUp;
            break;
        case QSystemTrayIcon::Context:
            mouse = msg::RButtonUp;
            break;
        case QSystemTrayIcon::DoubleClick:
            mouse = kLButtonDoubleClick;
            break;
        case QSystemTrayIcon::MiddleClick:
            mouse = kMButtonUp;
            break;
        case QSystemTrayIcon::Unknown:
            return;
        }
        target->Deliver(Message{callbackMessage, 0, static_cast<std::intptr_t>(mouse)});
    };
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        auto* icon = new QSystemTrayIcon(QtImages::Icon(iconId), window);
        icon->setToolTip(ToQString(tip));
        QObject::connect(icon, &QSystemTrayIcon::activated, window, deliver);
        icon->show();
        slot = icon;
    } else {
        // A host that draws the menu itself gets the one the dialog pops up
        // for a right click, taken as it is handed over.
        auto menu = [this, deliver] {
            std::vector<MenuItem> items;
            menuTaken_ = &items;
            deliver(QSystemTrayIcon::Context);
            menuTaken_ = nullptr;
            return items;
        };
        auto choose = [target](int id) {
            if (!target.isNull()) {
                PostCommand(*target, id);
            }
        };
        slot = new QtStatusNotifierItem(QDBusConnection::sessionBus(), QtImages::Icon(iconId), ToQString(tip),
                                        {deliver, menu, choose}, window);
    }
    return true;
}

void QtDialogHost::TrayDelete(DialogWindow& owner) {
    const auto found = trays_.find(&owner);
    if (found == trays_.end()) {
        return;
    }
    if (!found->second.isNull()) {
        if (auto* icon = qobject_cast<QSystemTrayIcon*>(found->second.data())) {
            icon->hide();
        }
        found->second->deleteLater();
    }
    trays_.erase(found);
}

QObject* QtDialogHost::TrayIconOf(DialogWindow& owner) const {
    const auto found = trays_.find(&owner);
    return found == trays_.end() ? nullptr : found->second.data();
}

void QtDialogHost::TrackPopupMenu(DialogWindow& owner, const std::vector<MenuItem>& items, ScreenPoint at) {
    auto* window = dynamic_cast<QtDialogWindow*>(&owner);
    if (window == nullptr) {
        return;
    }
    if (menuTaken_ != nullptr) {
        *menuTaken_ = items;
        return;
    }
    QMenu menu(window);
    menu.setObjectName(QStringLiteral("popup"));
    for (const MenuItem& item : items) {
        if (item.id == 0 && item.text.empty()) {
            menu.addSeparator();
        } else {
            menu.addAction(ToQString(item.text))->setData(item.id);
        }
    }
    QAction* chosen = menu.exec(QPoint(at.x, at.y));
    if (chosen != nullptr) {
        PostCommand(*window, chosen->data().toInt());
    }
}

ScreenPoint QtDialogHost::CursorPos() {
    const QPoint at = QCursor::pos();
    return {at.x(), at.y()};
}

} // namespace zarvo

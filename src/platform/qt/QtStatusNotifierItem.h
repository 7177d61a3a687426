#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include "platform/qt/QtDbusMenu.h"

#include <functional>

namespace zarvo {

// One picture of an item's icon as the hosts read it: ARGB32, big-endian.
struct SniPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
};
using SniPixmaps = QList<SniPixmap>;

struct SniToolTip {
    QString iconName;
    SniPixmaps pixmaps;
    QString title;
    QString text;
};

QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& tip);

// The notification-area icon in a StatusNotifierItem host (KDE's panel,
// sway's bar, GNOME with the AppIndicator extension) that appeared after the
// program started: Qt asks the session bus once whether such a host exists and
// keeps the answer, so a QSystemTrayIcon made later never goes there. The item
// registers with the watcher, and again each time a watcher comes back (a
// panel restarted). Clicks in the host come out as the same reasons a
// QSystemTrayIcon gives, so both lead to one handling.
class QtStatusNotifierItem : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(zarvo::SniPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ iconName)
    Q_PROPERTY(zarvo::SniPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ iconName)
    Q_PROPERTY(zarvo::SniPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ iconName)
    Q_PROPERTY(zarvo::SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    using Activated = std::function<void(QSystemTrayIcon::ActivationReason)>;

    // What the host's clicks do: the clicks themselves, and for a host that
    // draws the menu, its entries and the choice of one.
    struct Actions {
        Activated activated;
        QtDbusMenu::Items menu;
        QtDbusMenu::Choose choose;
    };

    // Shown on the bus's watcher from now on.
    QtStatusNotifierItem(QDBusConnection bus, const QIcon& icon, const QString& tip, Actions actions, QObject* parent);
    ~QtStatusNotifierItem() override;

    // The bus name the item is registered under.
    const QString& serviceName() const { return service_; }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const;
    QString title() const { return tip_; }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconName() const { return {}; }
    SniPixmaps iconPixmap() const { return pixmaps_; }
    SniPixmaps noPixmaps() const { return {}; }
    SniToolTip toolTip() const;
    // Left clicks activate; the menu comes with ContextMenu.
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const;

public slots:
    Q_SCRIPTABLE void Activate(int x, int y);
    Q_SCRIPTABLE void SecondaryActivate(int x, int y);
    Q_SCRIPTABLE void ContextMenu(int x, int y);
    Q_SCRIPTABLE void Scroll(int delta, const QString& orientation);

signals:
    Q_SCRIPTABLE void NewTitle();
    Q_SCRIPTABLE void NewIcon();
    Q_SCRIPTABLE void NewToolTip();
    Q_SCRIPTABLE void NewStatus(const QString& status);

private:
    void RegisterWithWatcher();
    void Tell(QSystemTrayIcon::ActivationReason reason);

    QDBusConnection bus_;
    Activated activated_;
    QString tip_;
    SniPixmaps pixmaps_;
    QString service_;
    QDBusServiceWatcher watcher_;
};

// Whether a StatusNotifierItem host shows items, followed on the session bus
// so that nothing there is asked while no watcher is on it, and nothing is
// asked again until the watcher says something changed.
class QtStatusNotifierHosts : public QObject {
    Q_OBJECT

public:
    // Starts following the watcher's bus name and its hosts (later calls add
    // nothing); appeared runs each time a watcher takes the name or a host
    // registers with it, and once when a watcher was already there.
    void Watch(std::function<void()> appeared);
    // A watcher is there and a host has registered with it.
    bool Present() const;

private slots:
    void HostRegistered();

private:
    QDBusServiceWatcher watcher_;
    std::function<void()> appeared_;
    bool watcherThere_ = false;
};

} // namespace zarvo

Q_DECLARE_METATYPE(zarvo::SniPixmap)
Q_DECLARE_METATYPE(zarvo::SniToolTip)

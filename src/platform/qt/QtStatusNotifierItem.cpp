/*
 * Publishes the program's icon on the session bus as a StatusNotifierItem and follows whether any
 * host shows such items. QtStatusNotifierItem exports its properties and slots at one path and a
 * QtDbusMenu at another, takes a bus name of its own, then registers that name with the watcher,
 * at once and again each time the watcher's name is registered. Host clicks arrive as scriptable
 * slots and are passed on, queued, as QSystemTrayIcon reasons. QtStatusNotifierHosts follows the
 * watcher's name owner and its host-registered signal, calling back on each appearance; Present
 * asks the watcher only once one is known.
 */
#include "platform/qt/QtStatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QImage>

#include <utility>

namespace zarvo {

// The pixmap travels as a structure of width, height and bytes; operator>> must read the fields in
// this same order.
QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap) {
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.argb;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.argb;
    argument.endStructure();
    return argument;
}

// The tooltip travels as icon name, pixmaps, title and text, in the order the hosts read it.
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& tip) {
    argument.beginStructure();
    argument << tip.iconName << tip.pixmaps << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& tip) {
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kWatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");
// A host that does not answer within this time counts as none; the wait for
// one goes on.
constexpr int kHostQueryMilliseconds = 1000;

// The static's initialiser runs once per process, so the types are registered once, before any
// property using them is marshalled.
void RegisterTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<SniPixmap>();
        qDBusRegisterMetaType<SniPixmaps>();
        qDBusRegisterMetaType<SniToolTip>();
        return true;
    }();
    (void)registered;
}

// One picture for each size the icon lists; an icon with no listed sizes gives an empty list.
SniPixmaps PixmapsOf(const QIcon& icon) {
    SniPixmaps pixmaps;
    for (const QSize& size : icon.availableSizes()) {
        const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        SniPixmap pixmap{image.width(), image.height(), {}};
        // Four bytes a pixel: a 16 by 16 picture needs 1024.
        pixmap.argb.reserve(image.width() * image.height() * 4);
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = line[x];
                // Alpha, red, green and blue are appended as single bytes in that order, so the
                // bytes come out big-endian whatever the machine's order.
                for (int part : {qAlpha(pixel), qRed(pixel), qGreen(pixel), qBlue(pixel)}) {
                    pixmap.argb.append(static_cast<char>(part));
                }
            }
        }
        pixmaps.append(pixmap);
    }
    return pixmaps;
}

} // namespace

QtStatusNotifierItem::QtStatusNotifierItem(QDBusConnection bus, const QIcon& icon, const QString& tip, Actions actions,
                                           QObject* parent)
    : QObject(parent), bus_(std::move(bus)), activated_(std::move(actions.activated)), tip_(tip),
      pixmaps_(PixmapsOf(icon)) {
    RegisterTypes();
    // The counter keeps names distinct within one process: the second item made in process 4200
    // becomes org.kde.StatusNotifierItem-4200-2.
    static int made = 0;
    service_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++made);
    // Both objects are there before the name is: a host reads them at once.
    bus_.registerObject(kItemPath, this,
                        QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals |
                            QDBusConnection::ExportAllProperties);
    // The menu object has the item as its parent, so it goes with the item.
    bus_.registerObject(kMenuPath, new QtDbusMenu(std::move(actions.menu), std::move(actions.choose), this),
                        QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals |
                            QDBusConnection::ExportAllProperties);
    bus_.registerService(service_);
    // A watcher that registers its name later, such as a restarted panel, is told about the item
    // again.
    watcher_.setConnection(bus_);
    watcher_.addWatchedService(kWatcherService);
    watcher_.setWatchMode(QDBusServiceWatcher::WatchForRegistration);
    connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] { RegisterWithWatcher(); });
    // And at once, for a watcher that is already there.
    RegisterWithWatcher();
}

QtStatusNotifierItem::~QtStatusNotifierItem() {
    // Leaving the bus name is what tells the watcher the item is gone.
    bus_.unregisterService(service_);
    bus_.unregisterObject(kItemPath);
    bus_.unregisterObject(kMenuPath);
}

QDBusObjectPath QtStatusNotifierItem::menu() const {
    return QDBusObjectPath(kMenuPath);
}

QString QtStatusNotifierItem::id() const {
    return QCoreApplication::applicationName();
}

SniToolTip QtStatusNotifierItem::toolTip() const {
    // Only the title is filled; the tooltip carries no icon and no body text.
    return SniToolTip{{}, {}, tip_, {}};
}

// The position is not used; a primary click becomes Trigger, the reason a QSystemTrayIcon's click
// gives.
void QtStatusNotifierItem::Activate(int, int) {
    Tell(QSystemTrayIcon::Trigger);
}

void QtStatusNotifierItem::SecondaryActivate(int, int) {
    Tell(QSystemTrayIcon::MiddleClick);
}

void QtStatusNotifierItem::ContextMenu(int, int) {
    Tell(QSystemTrayIcon::Context);
}

void QtStatusNotifierItem::Tell(QSystemTrayIcon::ActivationReason reason) {
    // The host waits for the call's answer, and a menu runs until it is
    // closed: the click is handled after the answer has gone.
    QMetaObject::invokeMethod(
        this, [this, reason] { activated_(reason); }, Qt::QueuedConnection);
}

// Scrolling over the item is accepted and does nothing.
void QtStatusNotifierItem::Scroll(int, const QString&) {}

void QtStatusNotifierItem::RegisterWithWatcher() {
    QDBusMessage call = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherInterface,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    // Not waited for: a watcher that is not there yet gets the item when it comes.
    bus_.asyncCall(call);
}

void QtStatusNotifierHosts::Watch(std::function<void()> appeared) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Only the first call sets anything up: once the name is watched, a later call returns without
    // even replacing the callback. Without a session bus nothing is followed.
    if (!watcher_.watchedServices().isEmpty() || !bus.isConnected()) {
        return;
    }
    appeared_ = std::move(appeared);
    watcher_.setConnection(bus);
    // Owner changes report departures as well: an empty new owner means the watcher left, and
    // Present then stops asking.
    watcher_.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    watcher_.addWatchedService(kWatcherService);
    QObject::connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged,
                     [this](const QString&, const QString&, const QString& owner) {
                         watcherThere_ = !owner.isEmpty();
                         if (watcherThere_) {
                             appeared_();
                         }
                     });
    // A watcher usually comes before its host (a panel after its daemon, a
    // bar that is both): the host's registration is the moment to look again.
    bus.connect(kWatcherService, kWatcherPath, kWatcherInterface, QStringLiteral("StatusNotifierHostRegistered"), this,
                SLOT(HostRegistered()));
    // Asked once everything above is followed, so a host that registered in
    // between is not missed. Only a yes counts: a watcher that came
    // meanwhile has said so.
    auto* pending = new QDBusPendingCallWatcher(
        bus.interface()->asyncCall(QStringLiteral("NameHasOwner"), kWatcherService), &watcher_);
    // The reply is read once, when it finishes, and the pending call then deletes itself.
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<bool> reply = *call;
        // An error or a no changes nothing; the signals keep their say.
        if (reply.isValid() && reply.value()) {
            watcherThere_ = true;
            appeared_();
        }
        call->deleteLater();
    });
}

void QtStatusNotifierHosts::HostRegistered() {
    // A host registering means a watcher is there to register with.
    watcherThere_ = true;
    // Watch may have been given an empty callback.
    if (appeared_) {
        appeared_();
    }
}

bool QtStatusNotifierHosts::Present() const {
    // No bus call at all while no watcher is known.
    if (!watcherThere_) {
        return false;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kWatcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    // Blocks the calling thread for up to a second; a timeout comes back as an error reply, and so
    // as false.
    const QDBusMessage reply = watcher_.connection().call(get, QDBus::Block, kHostQueryMilliseconds);
    // The property's value comes wrapped in a variant; anything but a reply holding true counts as
    // no host.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().front().value<QDBusVariant>().variant().toBool();
}

} // namespace zarvo

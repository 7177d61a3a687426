#pragma once

#include "platform/DialogHost.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace zarvo {

// One entry of a menu as com.canonical.dbusmenu lays it out, with its entries.
struct DbusMenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<DbusMenuLayout> children;
};

struct DbusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};
using DbusMenuItemPropertiesList = QList<DbusMenuItemProperties>;

QDBusArgument& operator<<(QDBusArgument& argument, const DbusMenuLayout& layout);
const QDBusArgument& operator>>(const QDBusArgument& argument, DbusMenuLayout& layout);
QDBusArgument& operator<<(QDBusArgument& argument, const DbusMenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DbusMenuItemProperties& item);

// The tray icon's menu for hosts that draw it themselves (GNOME's AppIndicator
// extension shows only such menus, KDE's panel prefers them). What it holds
// is asked for each time a host lays it out, so it is always the program's
// menu of the moment; a chosen entry goes back as the popup menu's choice.
class QtDbusMenu : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    using Items = std::function<std::vector<MenuItem>()>;
    using Choose = std::function<void(int id)>;

    QtDbusMenu(Items items, Choose choose, QObject* parent);

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    Q_SCRIPTABLE uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                zarvo::DbusMenuLayout& layout);
    Q_SCRIPTABLE zarvo::DbusMenuItemPropertiesList GetGroupProperties(const QList<int>& ids,
                                                                      const QStringList& propertyNames);
    Q_SCRIPTABLE void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    Q_SCRIPTABLE bool AboutToShow(int id);

signals:
    Q_SCRIPTABLE void LayoutUpdated(uint revision, int parent);

private:
    DbusMenuLayout Lay();

    Items items_;
    Choose choose_;
    uint revision_ = 1;
    std::vector<int> choosable_;
};

} // namespace zarvo

Q_DECLARE_METATYPE(zarvo::DbusMenuLayout)
Q_DECLARE_METATYPE(zarvo::DbusMenuItemProperties)

/*
 * Serves the program's menu over D-Bus in the com.canonical.dbusmenu form, as one flat level under
 * root id 0. Each call to GetLayout or GetGroupProperties rebuilds the tree from items_ through
 * Lay, which also refreshes choosable_. Event then passes a click on one of those ids to choose_.
 * The stream operators let Qt's D-Bus layer marshal the structures that the constructor registers.
 */
#include "platform/qt/QtDbusMenu.h"

#include "platform/qt/QtText.h"

#include <QDBusMetaType>

#include <algorithm>
#include <utility>

namespace zarvo {

QDBusArgument& operator<<(QDBusArgument& argument, const DbusMenuLayout& layout) {
    argument.beginStructure();
    argument << layout.id << layout.properties;
    // Children travel as variants, each wrapping a whole layout, so the structure can nest to any
    // depth.
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const DbusMenuLayout& child : layout.children) {
        argument << QDBusVariant(QVariant::fromValue(child));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DbusMenuLayout& layout) {
    argument.beginStructure();
    argument >> layout.id >> layout.properties;
    argument.beginArray();
    // Children are cleared first, so reading into a used layout keeps no old entries.
    layout.children.clear();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        layout.children.append(qdbus_cast<DbusMenuLayout>(child.variant()));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DbusMenuItemProperties& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DbusMenuItemProperties& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

namespace {

// Separators have no command: they take ids of their own, after every command's.
constexpr int kFirstSeparatorId = 1 << 20;

} // namespace

QtDbusMenu::QtDbusMenu(Items items, Choose choose, QObject* parent)
    : QObject(parent), items_(std::move(items)), choose_(std::move(choose)) {
    // The static local runs the registration once per process, however many menus are made.
    static const bool registered = [] {
        qDBusRegisterMetaType<DbusMenuLayout>();
        qDBusRegisterMetaType<DbusMenuItemProperties>();
        qDBusRegisterMetaType<DbusMenuItemPropertiesList>();
        qDBusRegisterMetaType<QList<int>>();
        return true;
    }();
    (void)registered;
}

DbusMenuLayout QtDbusMenu::Lay() {
    DbusMenuLayout root{0, {{QStringLiteral("children-display"), QStringLiteral("submenu")}}, {}};
    choosable_.clear();
    int separators = 0;
    for (const MenuItem& item : items_()) {
        // An entry with id 0 and no text is a separator. The first separator takes id 1048576, and
        // the next takes 1048577.
        if (item.id == 0 && item.text.empty()) {
            root.children.append(
                {kFirstSeparatorId + separators++, {{QStringLiteral("type"), QStringLiteral("separator")}}, {}});
            continue;
        }
        // An underscore would mark the next letter as the access key.
        QString label = ToQString(item.text);
        // For example, "a_b" is sent as "a__b".
        label.replace(QLatin1Char('_'), QStringLiteral("__"));
        root.children.append({item.id, {{QStringLiteral("label"), label}}, {}});
        // Only labelled entries can be chosen; separators are left out.
        choosable_.push_back(item.id);
    }
    return root;
}

uint QtDbusMenu::GetLayout(int parentId, int recursionDepth, const QStringList&, DbusMenuLayout& layout) {
    layout = Lay();
    if (parentId != 0) {
        const auto found = std::find_if(layout.children.cbegin(), layout.children.cend(),
                                        [parentId](const DbusMenuLayout& child) { return child.id == parentId; });
        // Every entry is a leaf, so asking for one returns it alone. An unknown id gets an empty
        // node with that id instead of an error.
        layout = found == layout.children.cend() ? DbusMenuLayout{parentId, {}, {}} : *found;
    } else if (recursionDepth == 0) {
        // Depth 0 asks for the root alone; any other depth returns the whole flat tree.
        layout.children.clear();
    }
    return revision_;
}

DbusMenuItemPropertiesList QtDbusMenu::GetGroupProperties(const QList<int>& ids, const QStringList&) {
    const DbusMenuLayout root = Lay();
    DbusMenuItemPropertiesList found;
    // Id 0 is the root, whose only property is children-display.
    if (ids.contains(0)) {
        found.append({0, root.properties});
    }
    for (const DbusMenuLayout& child : root.children) {
        if (ids.contains(child.id)) {
            found.append({child.id, child.properties});
        }
    }
    return found;
}

void QtDbusMenu::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    if (eventId == QLatin1String("clicked") &&
        std::find(choosable_.begin(), choosable_.end(), id) != choosable_.end()) {
        choose_(id);
    }
}

bool QtDbusMenu::AboutToShow(int) {
    // The entries follow the program's state (Start or Stop, Pause or
    // Resume): the host lays the menu out afresh each time.
    return true;
}

} // namespace zarvo

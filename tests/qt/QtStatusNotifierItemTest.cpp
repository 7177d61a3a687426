/*
 * Runs a StatusNotifierItem against a private dbus-daemon and plays the host over a second
 * connection, reading properties, clicking, and reading and driving the exported menu. The fixture
 * starts the daemon, opens the "program" and "host" connections, and builds the item with three
 * actions (activation, menu entries, choice) that record into its vectors. Calls go out
 * asynchronously and this thread's events are served until the reply is in, because the item
 * answers on this same thread. The activation action itself checks that the pending call is
 * already answered, which shows the item replies before it runs the handler.
 */
#include "platform/qt/QtStatusNotifierItem.h"

#include "platform/qt/QtImages.h"
#include "qt/QtWait.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace zarvo {
namespace {

using test::ServeUntil;

// The item on a session bus of the test's own, read and clicked the way a
// host does it, over a second connection.
class QtStatusNotifierItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips rather than fails where no daemon binary is found, so the rest of the suite still
        // runs.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(daemon_.waitForStarted());
        // --print-address=1 writes the bus address to standard output; the loop waits for one full
        // line, allowing up to 10 s per read.
        while (!daemon_.canReadLine()) {
            ASSERT_TRUE(daemon_.waitForReadyRead(10000)) << "dbus-daemon printed no address";
        }
        const QString address = QString::fromUtf8(daemon_.readLine()).trimmed();
        QDBusConnection program = QDBusConnection::connectToBus(address, QStringLiteral("program"));
        QDBusConnection host = QDBusConnection::connectToBus(address, QStringLiteral("host"));
        ASSERT_TRUE(program.isConnected() && host.isConnected());
        // Provider entries with id 0 and an empty label are separators; the last action collects
        // the ids the item reports as chosen.
        QtStatusNotifierItem::Actions actions{
            [this](QSystemTrayIcon::ActivationReason reason) { OnActivated(reason); },
            [] {
                return std::vector<MenuItem>{{1109, u"Start"}, {0, u""}, {1112, u"About_"}, {0, u""}, {2, u"Exit"}};
            },
            [this](int id) { chosen_.push_back(id); }};
        // Only the program connection carries the item; the host connection reaches it by its
        // service name, as another client would.
        item_.emplace(program, QtImages::Icon(128), QStringLiteral("Zarvo Desktop"), actions, nullptr);
    }

    void TearDown() override {
        // The item goes first, while its connection is still open; the daemon is killed last,
        // after both connections have been dropped.
        item_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        QDBusConnection::disconnectFromBus(QStringLiteral("host"));
        daemon_.kill();
        daemon_.waitForFinished();
    }

    // Served while waiting: the item answers on this same thread.
    QDBusMessage Call(const QString& interface, const QString& method, const QVariantList& arguments,
                      const QString& path = QStringLiteral("/StatusNotifierItem")) {
        QDBusMessage call = QDBusMessage::createMethodCall(item_->serviceName(), path, interface, method);
        call.setArguments(arguments);
        // Kept in pending_ so OnActivated can see whether this reply was already sent; a blocking
        // call would stall, since nothing would serve the item until it returned.
        pending_ = QDBusConnection(QStringLiteral("host")).asyncCall(call);
        EXPECT_TRUE(ServeUntil([this] { return pending_->isFinished(); }));
        return pending_->reply();
    }

    QVariant Property(const QString& name) {
        const QDBusMessage reply = Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {QStringLiteral("org.kde.StatusNotifierItem"), name});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // Get replies with one argument that holds a QDBusVariant; unwrapping it gives the
        // property's value, or an invalid QVariant when the reply has no arguments.
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    QDBusMessage MenuCall(const QString& method, const QVariantList& arguments) {
        const QDBusMessage reply =
            Call(QStringLiteral("com.canonical.dbusmenu"), method, arguments, QStringLiteral("/MenuBar"));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply;
    }

    // A click runs what it opens (a menu) until that closes: the host must
    // have had its answer by then, or it waits in vain.
    void OnActivated(QSystemTrayIcon::ActivationReason reason) {
        reasons_.push_back(reason);
        // Records true only if the host's pending call finishes within 3 s of serving here; a
        // reply sent after the handler returned leaves false.
        answeredBeforeHandled_.push_back(ServeUntil([this] { return pending_->isFinished(); }, 3000));
    }

    QProcess daemon_;
    std::optional<QtStatusNotifierItem> item_;
    std::optional<QDBusPendingCall> pending_;
    std::vector<QSystemTrayIcon::ActivationReason> reasons_;
    std::vector<bool> answeredBeforeHandled_;
    std::vector<int> chosen_;
};

TEST_F(QtStatusNotifierItemTest, AHostReadsTheIconAtEveryStoredSizeAsBigEndianArgb) {
    const QIcon icon = QtImages::Icon(128);
    const auto pixmaps = qdbus_cast<SniPixmaps>(Property(QStringLiteral("IconPixmap")));
    // One SniPixmap is expected for each size the icon stores.
    ASSERT_EQ(pixmaps.size(), icon.availableSizes().size());
    for (const SniPixmap& pixmap : pixmaps) {
        SCOPED_TRACE(pixmap.width);
        // Four bytes per pixel, so a 16 by 16 entry must carry 1024 bytes.
        ASSERT_EQ(pixmap.argb.size(), pixmap.width * pixmap.height * 4);
        const QImage drawn = icon.pixmap(QSize(pixmap.width, pixmap.height)).toImage();
        ASSERT_EQ(drawn.size(), QSize(pixmap.width, pixmap.height));
        // The middle, and a corner that may be see-through.
        for (const QPoint at : {QPoint(pixmap.width / 2, pixmap.height / 2), QPoint(0, 0)}) {
            const QRgb pixel = drawn.pixel(at);
            // Rows follow one another: in a 16-wide image the middle point (8, 8) starts at (8 *
            // 16 + 8) * 4 = 544, followed by alpha, red, green and blue.
            const auto offset = static_cast<qsizetype>((at.y() * pixmap.width + at.x()) * 4);
            EXPECT_EQ(static_cast<unsigned char>(pixmap.argb[offset]), qAlpha(pixel));
            EXPECT_EQ(static_cast<unsigned char>(pixmap.argb[offset + 1]), qRed(pixel));
            EXPECT_EQ(static_cast<unsigned char>(pixmap.argb[offset + 2]), qGreen(pixel));
            EXPECT_EQ(static_cast<unsigned char>(pixmap.argb[offset + 3]), qBlue(pixel));
        }
    }
}

TEST_F(QtStatusNotifierItemTest, AHostReadsWhatTheItemIs) {
    // Id is expected to follow the application's name, while Title and ToolTip take the title
    // passed to the item.
    EXPECT_EQ(Property(QStringLiteral("Id")).toString(), QCoreApplication::applicationName());
    EXPECT_EQ(Property(QStringLiteral("Title")).toString(), QStringLiteral("Zarvo Desktop"));
    EXPECT_EQ(Property(QStringLiteral("Status")).toString(), QStringLiteral("Active"));
    EXPECT_EQ(Property(QStringLiteral("Category")).toString(), QStringLiteral("ApplicationStatus"));
    EXPECT_FALSE(Property(QStringLiteral("ItemIsMenu")).toBool());
    EXPECT_EQ(qdbus_cast<SniToolTip>(Property(QStringLiteral("ToolTip"))).title, QStringLiteral("Zarvo Desktop"));
}

TEST_F(QtStatusNotifierItemTest, ClicksInTheHostAreTheTrayIconsReasonsHandledAfterTheAnswer) {
    const struct {
        const char* method;
        QSystemTrayIcon::ActivationReason reason;
    } cases[] = {
        {"Activate", QSystemTrayIcon::Trigger},
        {"ContextMenu", QSystemTrayIcon::Context},
        {"SecondaryActivate", QSystemTrayIcon::MiddleClick},
    };
    for (const auto& click : cases) {
        SCOPED_TRACE(click.method);
        reasons_.clear();
        answeredBeforeHandled_.clear();
        const QDBusMessage reply =
            Call(QStringLiteral("org.kde.StatusNotifierItem"), QString::fromLatin1(click.method), {12, 34});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // The reply alone is not enough, since the handler runs after it, so events are served
        // until a reason has been recorded.
        ASSERT_TRUE(ServeUntil([this] { return !reasons_.empty(); }));
        EXPECT_EQ(reasons_, std::vector{click.reason});
        // Exactly one handler call per click, and the host already had its answer when that call
        // ran.
        EXPECT_EQ(answeredBeforeHandled_, std::vector{true});
    }
}

TEST_F(QtStatusNotifierItemTest, AHostThatDrawsTheMenuGetsTheProgramsEntriesAndItsChoiceIsAPopupMenusChoice) {
    EXPECT_EQ(qdbus_cast<QDBusObjectPath>(Property(QStringLiteral("Menu"))).path(), QStringLiteral("/MenuBar"));
    EXPECT_TRUE(MenuCall(QStringLiteral("AboutToShow"), {0}).arguments().value(0).toBool());
    // Parent 0, depth -1 and an empty property list ask for the whole tree; the reply holds a
    // revision and then the root layout.
    const QDBusMessage reply = MenuCall(QStringLiteral("GetLayout"), {0, -1, QStringList()});
    ASSERT_EQ(reply.arguments().size(), 2);
    const auto root = qdbus_cast<DbusMenuLayout>(reply.arguments()[1]);
    EXPECT_EQ(root.id, 0);
    std::vector<std::pair<QString, QString>> entries; // label, type
    std::vector<int> ids;
    for (const DbusMenuLayout& entry : root.children) {
        entries.emplace_back(entry.properties.value(QStringLiteral("label")).toString(),
                             entry.properties.value(QStringLiteral("type")).toString());
        ids.push_back(entry.id);
    }
    const std::vector<std::pair<QString, QString>> expected{{QStringLiteral("Start"), QString()},
                                                            {QString(), QStringLiteral("separator")},
                                                            {QStringLiteral("About__"), QString()},
                                                            {QString(), QStringLiteral("separator")},
                                                            {QStringLiteral("Exit"), QString()}};
    // The underscore in "About_" comes back doubled as "About__", and separators carry only their
    // type, with no label.
    EXPECT_EQ(entries, expected);
    ASSERT_EQ(ids.size(), 5u);
    EXPECT_EQ(ids[0], 1109);
    EXPECT_EQ(ids[2], 1112);
    // Both separators come from entries with id 0, yet they must get distinct ids so the host can
    // tell them apart.
    EXPECT_NE(ids[1], ids[3]); // each separator an entry of its own

    const auto event = [this](int id, const char* kind) {
        // Each event sends the id, its kind, a data variant holding 0 and an unsigned timestamp of
        // 0.
        MenuCall(QStringLiteral("Event"),
                 {id, QString::fromLatin1(kind), QVariant::fromValue(QDBusVariant(0)), QVariant::fromValue(0u)});
    };
    // Only a click on a real entry counts: a hover, a click on a separator and a click on the
    // unknown id 4711 must all leave chosen_ empty.
    event(1112, "hovered");
    event(ids[1], "clicked");
    event(4711, "clicked");
    EXPECT_TRUE(chosen_.empty());
    event(1112, "clicked");
    EXPECT_EQ(chosen_, std::vector{1112});
}

} // namespace
} // namespace zarvo

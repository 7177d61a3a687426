#include "platform/qt/QtStatusNotifierItem.h"

#include "platform/qt/QtImages.h"
#include "qt/QtWait.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <optional>

namespace zarvo {
namespace {

using test::ServeUntil;

// The item on a session bus of the test's own, read and clicked the way a
// host does it, over a second connection.
class QtStatusNotifierItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(daemon_.waitForStarted());
        while (!daemon_.canReadLine()) {
            ASSERT_TRUE(daemon_.waitForReadyRead(10000)) << "dbus-daemon printed no address";
        }
        const QString address = QString::fromUtf8(daemon_.readLine()).trimmed();
        QDBusConnection program = QDBusConnection::connectToBus(address, QStringLiteral("program"));
        QDBusConnection host = QDBusConnection::connectToBus(address, QStringLiteral("host"));
        ASSERT_TRUE(program.isConnected() && host.isConnected());
        item_.emplace(
            program, QtImages::Icon(128), QStringLiteral("Zarvo Desktop"),
            [this](QSystemTrayIcon::ActivationReason reason) { OnActivated(reason); }, nullptr);
    }

    void TearDown() override {
        item_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        QDBusConnection::disconnectFromBus(QStringLiteral("host"));
        daemon_.kill();
        daemon_.waitForFinished();
    }

    // Served while waiting: the item answers on this same thread.
    QDBusMessage Call(const QString& interface, const QString& method, const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(item_->serviceName(), QStringLiteral("/StatusNotifierItem"),
                                                           interface, method);
        call.setArguments(arguments);
        pending_ = QDBusConnection(QStringLiteral("host")).asyncCall(call);
        EXPECT_TRUE(ServeUntil([this] { return pending_->isFinished(); }));
        return pending_->reply();
    }

    QVariant Property(const QString& name) {
        const QDBusMessage reply = Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {QStringLiteral("org.kde.StatusNotifierItem"), name});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    // A click runs what it opens (a menu) until that closes: the host must
    // have had its answer by then, or it waits in vain.
    void OnActivated(QSystemTrayIcon::ActivationReason reason) {
        reasons_.push_back(reason);
        answeredBeforeHandled_.push_back(ServeUntil([this] { return pending_->isFinished(); }, 3000));
    }

    QProcess daemon_;
    std::optional<QtStatusNotifierItem> item_;
    std::optional<QDBusPendingCall> pending_;
    std::vector<QSystemTrayIcon::ActivationReason> reasons_;
    std::vector<bool> answeredBeforeHandled_;
};

TEST_F(QtStatusNotifierItemTest, AHostReadsTheIconAtEveryStoredSizeAsBigEndianArgb) {
    const QIcon icon = QtImages::Icon(128);
    const auto pixmaps = qdbus_cast<SniPixmaps>(Property(QStringLiteral("IconPixmap")));
    ASSERT_EQ(pixmaps.size(), icon.availableSizes().size());
    for (const SniPixmap& pixmap : pixmaps) {
        SCOPED_TRACE(pixmap.width);
        ASSERT_EQ(pixmap.argb.size(), pixmap.width * pixmap.height * 4);
        const QImage drawn = icon.pixmap(QSize(pixmap.width, pixmap.height)).toImage();
        ASSERT_EQ(drawn.size(), QSize(pixmap.width, pixmap.height));
        // The middle, and a corner that may be see-through.
        for (const QPoint at : {QPoint(pixmap.width / 2, pixmap.height / 2), QPoint(0, 0)}) {
            const QRgb pixel = drawn.pixel(at);
            const auto offset = static_cast<qsizetype>((at.y() * pixmap.width + at.x()) * 4);
            EXPECT_EQ(static_cast<unsigned char>(pixmap.argb[offset]), qAlpha(pixel));
            EXPECT_EQ(static_cast<unsigned char>(pixmap.argb[offset + 1]), qRed(pixel));
            EXPECT_EQ(static_cast<unsigned char>(pixmap.argb[offset + 2]), qGreen(pixel));
            EXPECT_EQ(static_cast<unsigned char>(pixmap.argb[offset + 3]), qBlue(pixel));
        }
    }
}

TEST_F(QtStatusNotifierItemTest, AHostReadsWhatTheItemIs) {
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
        ASSERT_TRUE(ServeUntil([this] { return !reasons_.empty(); }));
        EXPECT_EQ(reasons_, std::vector{click.reason});
        EXPECT_EQ(answeredBeforeHandled_, std::vector{true});
    }
}

} // namespace
} // namespace zarvo

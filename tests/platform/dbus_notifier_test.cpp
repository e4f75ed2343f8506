#include "platform/dbus_notifier.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "support/desktop_requirement.h"
#include "support/test_application.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pellwick;

namespace {

QCoreApplication& app()
{
    return pellwick::testing::ensureApplication();
}

using pellwick::testing::waitFor;

// A notification server that records what it is sent.
class FakeNotificationServer : public QDBusVirtualObject {
public:
    struct Received {
        uint replaces;
        QString summary;
        QString body;
        QVariantMap hints;
    };
    QStringList capabilities;
    std::vector<Received> received;
    uint next = 41;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() == "GetCapabilities") {
            connection.send(message.createReply(QVariant(capabilities)));
            return true;
        }
        if (message.member() == "Notify" && message.arguments().size() == 8) {
            const QVariantList a = message.arguments();
            const uint replaces = a[1].toUInt();
            received.push_back({replaces, a[3].toString(), a[4].toString(),
                                qdbus_cast<QVariantMap>(a[6])});
            connection.send(message.createReply(QVariant(replaces ? replaces : ++next)));
            return true;
        }
        return false;
    }
};

// A private session bus of our own, stopped at the end.
class PrivateBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        // No service folders: the bus must not start a real notification daemon.
        ASSERT_TRUE(folder.isValid());
        QFile config(folder.filePath("bus.conf"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:dir=" +
                     QFile::encodeName(folder.path()) +
                     "</listen><auth>EXTERNAL</auth>"
                     "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                     "</busconfig>\n");
        config.close();
        daemon.start("dbus-daemon", {"--config-file=" + config.fileName(), "--nofork", "--print-address=1"});
        PELLWICK_NEEDS_DESKTOP(daemon.waitForStarted(5000), "no dbus-daemon");
        ASSERT_TRUE(daemon.waitForReadyRead(5000));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        static int n = 0;
        ++n;
        client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("notifier-client-%1").arg(n)));
        server = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("notifier-server-%1").arg(n)));
        ASSERT_TRUE(client->isConnected());
        ASSERT_TRUE(server->isConnected());
    }
    void TearDown() override
    {
        if (client)
            QDBusConnection::disconnectFromBus(client->name());
        if (server)
            QDBusConnection::disconnectFromBus(server->name());
        daemon.kill();
        daemon.waitForFinished(5000);
    }
    void serve(FakeNotificationServer& fake)
    {
        ASSERT_TRUE(server->registerVirtualObject("/org/freedesktop/Notifications", &fake));
        ASSERT_TRUE(server->registerService("org.freedesktop.Notifications"));
    }

    QTemporaryDir folder;
    QProcess daemon;
    QString address;
    std::unique_ptr<QDBusConnection> client;
    std::unique_ptr<QDBusConnection> server;
};

}  // namespace

TEST_F(PrivateBus, RepeatReplacesAndMarkupIsEscaped)
{
    FakeNotificationServer fake;
    fake.capabilities = {"body", "body-markup"};
    serve(fake);
    DBusNotifier notifier(*client);
    notifier.post("candidate-7", "Title <i>", "evil <b>name</b> & co");
    ASSERT_TRUE(waitFor([&] { return fake.received.size() == 1 && notifier.serverId("candidate-7") != 0; }));
    EXPECT_EQ(fake.received[0].replaces, 0u);
    EXPECT_EQ(fake.received[0].summary, "Title <i>");
    EXPECT_EQ(fake.received[0].body, "evil &lt;b&gt;name&lt;/b&gt; &amp; co");

    notifier.post("candidate-7", "Title", "again");
    notifier.post("candidate-8", "Title", "other");
    ASSERT_TRUE(waitFor([&] { return fake.received.size() == 3; }));
    EXPECT_EQ(fake.received[1].replaces, notifier.serverId("candidate-7"));
    EXPECT_EQ(fake.received[2].replaces, 0u);
}

TEST_F(PrivateBus, TwoQuickPostsUnderOneKeyShowOnce)
{
    FakeNotificationServer fake;
    fake.capabilities = {"body"};
    serve(fake);
    DBusNotifier notifier(*client);
    // Both posted before any answer: the later ones replace the first by the id it gets.
    notifier.post("candidate-9", "T", "first");
    notifier.post("candidate-9", "T", "second");
    notifier.post("candidate-9", "T", "third");
    ASSERT_TRUE(waitFor([&] { return fake.received.size() >= 2 && notifier.serverId("candidate-9") != 0; }));
    QElapsedTimer settle;
    settle.start();
    waitFor([&] { return settle.elapsed() > 200; });
    ASSERT_EQ(fake.received.size(), 2u);
    EXPECT_EQ(fake.received[0].replaces, 0u);
    EXPECT_EQ(fake.received[1].replaces, notifier.serverId("candidate-9"));
    EXPECT_EQ(fake.received[1].body, "third");
}

TEST_F(PrivateBus, PlainServerGetsPlainText)
{
    FakeNotificationServer fake;
    fake.capabilities = {"body"};
    serve(fake);
    DBusNotifier notifier(*client);
    notifier.post("k", "T", "a <b> & c");
    ASSERT_TRUE(waitFor([&] { return fake.received.size() == 1; }));
    EXPECT_EQ(fake.received[0].body, "a <b> & c");
}

TEST_F(PrivateBus, NoServerIsNoFailure)
{
    DBusNotifier notifier(*client);
    notifier.post("k", "T", "b");
    notifier.post("k", "T", "b");
    QElapsedTimer timer;  // let the failed calls come back
    timer.start();
    while (timer.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    EXPECT_EQ(notifier.serverId("k"), 0u);

    // A server that appears later gets the next notification.
    FakeNotificationServer fake;
    fake.capabilities = {"body"};
    serve(fake);
    notifier.post("k", "T", "late");
    ASSERT_TRUE(waitFor([&] { return fake.received.size() == 1; }));
    EXPECT_EQ(fake.received[0].body, "late");
}


// A notification server that records what it is sent, on a private session bus of the test's
// own: notifications are checked as the server receives them.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>

#include "support/desktop_requirement.h"
#include "support/private_session_bus.h"
#include "support/test_application.h"

#include <gtest/gtest.h>

#include <vector>

namespace pellwick::testing {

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
            received.push_back({replaces, a[3].toString(), a[4].toString(), qdbus_cast<QVariantMap>(a[6])});
            connection.send(message.createReply(QVariant(replaces ? replaces : ++next)));
            return true;
        }
        return false;
    }
};

// A test with its own session bus: `client` for the notifier, `serve` puts a fake server on it.
class PrivateBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        // No service folders: the bus must not start a real notification daemon.
        PELLWICK_NEEDS_DESKTOP(bus.startDaemon(), "no dbus-daemon");
        ASSERT_TRUE(bus.connect(QStringLiteral("notifier")));
        client = &bus.client();
        server = &bus.server();
    }
    void serve(FakeNotificationServer& fake)
    {
        ASSERT_TRUE(server->registerVirtualObject("/org/freedesktop/Notifications", &fake));
        ASSERT_TRUE(server->registerService("org.freedesktop.Notifications"));
    }

    PrivateSessionBus bus;
    QDBusConnection* client = nullptr;
    QDBusConnection* server = nullptr;
};

}  // namespace pellwick::testing

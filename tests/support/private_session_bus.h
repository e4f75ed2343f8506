// A session bus of a test's own: a dbus-daemon listening in a temporary folder, with no
// service folders so that nothing real is started on it, and two connections: `client` for
// the code under test, `server` for the fake services the test registers.
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace pellwick::testing {

class PrivateSessionBus {
public:
    PrivateSessionBus() = default;
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
    ~PrivateSessionBus();

    // Starts the daemon; false when dbus-daemon cannot be run here.
    bool startDaemon();
    // Reads the daemon's address and opens both connections, named "<name>-client-N" and
    // "<name>-server-N".
    ::testing::AssertionResult connect(const QString& name);

    QDBusConnection& client() { return *client_; }
    // The daemon's address, once connect() read it.
    const QString& address() const { return address_; }
    QDBusConnection& server() { return *server_; }

private:
    QTemporaryDir folder_;
    QString address_;
    QProcess daemon_;
    std::unique_ptr<QDBusConnection> client_;
    std::unique_ptr<QDBusConnection> server_;
};

}  // namespace pellwick::testing

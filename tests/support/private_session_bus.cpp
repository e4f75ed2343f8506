#include "support/private_session_bus.h"

#include <QFile>

namespace pellwick::testing {

PrivateSessionBus::~PrivateSessionBus()
{
    if (client_)
        QDBusConnection::disconnectFromBus(client_->name());
    if (server_)
        QDBusConnection::disconnectFromBus(server_->name());
    daemon_.kill();
    daemon_.waitForFinished(5000);
}

bool PrivateSessionBus::startDaemon()
{
    if (!folder_.isValid())
        return false;
    QFile config(folder_.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><listen>unix:dir=" +
                 QFile::encodeName(folder_.path()) +
                 "</listen><auth>EXTERNAL</auth>"
                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                 "</busconfig>\n");
    config.close();
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")});
    return daemon_.waitForStarted(5000);
}

::testing::AssertionResult PrivateSessionBus::connect(const QString& name)
{
    if (!daemon_.waitForReadyRead(5000))
        return ::testing::AssertionFailure() << "dbus-daemon printed no address";
    const QString address = QString::fromUtf8(daemon_.readLine()).trimmed();
    address_ = address;
    // Connection names are process-wide: every bus of a run gets its own.
    static int n = 0;
    ++n;
    client_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(address, QStringLiteral("%1-client-%2").arg(name).arg(n)));
    server_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(address, QStringLiteral("%1-server-%2").arg(name).arg(n)));
    if (!client_->isConnected() || !server_->isConnected())
        return ::testing::AssertionFailure() << "no connection to the bus at " << address.toStdString();
    return ::testing::AssertionSuccess();
}

}  // namespace pellwick::testing

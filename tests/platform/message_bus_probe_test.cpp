// The start-up check of the message buses: what it makes of a real daemon, of nothing, of a
// listener that never answers and of one that hangs up, and that a bus found silent leaves
// the toolkit's connections failing at once instead of waiting.
#include "platform/message_bus_probe.h"

#include "platform/dbus_notifier.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "support/child_routine.h"
#include "support/private_session_bus.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>

using namespace pellwick;
using namespace std::chrono_literals;

namespace {

// A local socket that takes connections into its queue and never reads or answers: what a
// stopped bus daemon looks like to a client. `abstractName` binds in the abstract namespace.
class SilentListener {
public:
    explicit SilentListener(const QByteArray& name, bool abstractName = false)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + (abstractName ? 1 : 0), name.constData(), size_t(name.size()));
        const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + (abstractName ? 1 : 0) + name.size());
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd_, 16) == 0;
    }
    ~SilentListener()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return ok_; }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    bool ok_ = false;
};

// Prints what the toolkit's default session connection and a notification did with a
// silent session bus: after the start-up check, both must come back at once.
const pellwick::testing::ChildRoutine silentSessionChild("bus-probe-silent-session", [](int argc, char** argv) {
    pellwick::testing::ChildChecks check;
    const QByteArray silentAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const BusProbeResults found = probeMessageBuses(500ms);
    check(found.session == BusAnswer::silent, "the silent session bus was found silent");
    steerAwayFromSilentBuses(found);
    QCoreApplication app(argc, argv);
    settleSilentBuses(found);
    check(qgetenv("DBUS_SESSION_BUS_ADDRESS") == silentAddress, "the environment has its own address back");
    check(!QDBusConnection::sessionBus().isConnected(), "the default session connection is not connected");
    DBusNotifier notifier;
    notifier.post(QStringLiteral("k"), QStringLiteral("title"), QStringLiteral("body"));
    std::puts("done");
    return check.status();
});

}  // namespace

TEST(MessageBusProbe, TellsAnsweringAbsentSilentAndUnknownBusesApart)
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    SilentListener silent(folder + "/silent");
    ASSERT_TRUE(silent.ok());
    const QByteArray abstractName = "pellwick-probe-test-" + QByteArray::number(::getpid());
    SilentListener silentAbstract(abstractName, true);
    ASSERT_TRUE(silentAbstract.ok());

    // One that takes the connection and hangs up at once.
    const int hangUp = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray hangUpPath = folder + "/hang-up";
    std::memcpy(address.sun_path, hangUpPath.constData(), size_t(hangUpPath.size()));
    ASSERT_EQ(::bind(hangUp, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(hangUp, 4), 0);
    std::thread hanger([hangUp] {
        const int c = ::accept(hangUp, nullptr, nullptr);
        if (c >= 0)
            ::close(c);
    });

    struct Case {
        QByteArray address;
        BusAnswer expected;
    } cases[] = {
        {"unix:path=" + folder + "/nothing-here", BusAnswer::absent},
        {"unix:path=" + folder + "/silent", BusAnswer::silent},
        {"unix:abstract=" + abstractName, BusAnswer::silent},
        {"unix:path=" + hangUpPath, BusAnswer::absent},
        // The toolkit tries the entries in order and takes the first that connects.
        {"unix:path=" + folder + "/nothing-here;unix:path=" + folder + "/silent", BusAnswer::silent},
        {"tcp:host=127.0.0.1,port=1", BusAnswer::unknown},
        {"autolaunch:", BusAnswer::unknown},
        {"unix:tmpdir=/tmp", BusAnswer::absent},  // listen-only: nothing to connect to
    };
    for (const Case& c : cases)
        EXPECT_EQ(probeBusAddress(c.address, 300ms), c.expected) << c.address.constData();
    hanger.join();
    ::close(hangUp);
}

TEST(MessageBusProbe, ARealDaemonAnswersTheGreetingAndTheHello)
{
    pellwick::testing::PrivateSessionBus bus;
    if (!bus.startDaemon())
        GTEST_SKIP() << "dbus-daemon cannot be run here";
    ASSERT_TRUE(bus.connect(QStringLiteral("probe")));
    // The daemon's own address, guid and all. It hangs up on a malformed hello, which would
    // read as absent; a bus that works may take its time on a loaded machine.
    EXPECT_EQ(probeBusAddress(bus.address().toUtf8(), 10s), BusAnswer::answered) << bus.address().toStdString();
    EXPECT_EQ(probeBusAddress("unix:path=/nothing-here;" + bus.address().toUtf8(), 10s), BusAnswer::answered);
}

TEST(MessageBusProbe, BothBusesTakeOneDeadlineTogether)
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    SilentListener session(folder + "/session");
    SilentListener system(folder + "/system");
    ASSERT_TRUE(session.ok() && system.ok());
    const QByteArray oldSession = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray oldSystem = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder + "/session");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + folder + "/system");
    QElapsedTimer timer;
    timer.start();
    const BusProbeResults found = probeMessageBuses(400ms);
    const qint64 spent = timer.elapsed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", oldSession);
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", oldSystem);
    EXPECT_EQ(found.session, BusAnswer::silent);
    EXPECT_EQ(found.system, BusAnswer::silent);
    // One deadline for both, not one after the other (with room for a loaded machine).
    EXPECT_LT(spent, 790);
    const QString line = silentBusLine(found, 400ms);
    EXPECT_TRUE(line.contains(QStringLiteral("session and system buses did not answer within 0.4 s"))) << line.toStdString();
    EXPECT_TRUE(silentBusLine(BusProbeResults{BusAnswer::answered, BusAnswer::absent}, 400ms).isEmpty());
}

TEST(MessageBusProbe, ASilentSessionBusLeavesTheToolkitFailingAtOnce)
{
    QTemporaryDir dir;
    SilentListener silent(QFile::encodeName(dir.path()) + "/bus");
    ASSERT_TRUE(silent.ok());
    QProcess child;
    pellwick::testing::startChild(child, "bus-probe-silent-session",
                                  {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir.path() + "/bus"});
    ASSERT_TRUE(child.waitForStarted(10'000));
    // Without the check the toolkit's first connection waits on the silent bus for good.
    const bool finished = child.waitForFinished(30'000);
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    ASSERT_TRUE(finished) << "the toolkit waited on the silent bus";
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().constData();
    EXPECT_TRUE(child.readAllStandardOutput().contains("done"));
}

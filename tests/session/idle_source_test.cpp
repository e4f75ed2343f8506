#include "platform/idle_source.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include "support/desktop_requirement.h"
#include "support/test_application.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace pellwick;

// In a real X session the screen-saver extension answers: the first call sends the query,
// a later one returns the session's idle time.
TEST(SystemIdleSource, ReadsTheXSessionIdleTime)
{
    const char* display = std::getenv("DISPLAY");
    PELLWICK_NEEDS_DESKTOP(display && *display, "no X session");
    SystemIdleSource source;
    const double first = source.secondsSinceInput();
    EXPECT_GE(first, 0.0);
    double later = 0;
    for (int i = 0; i < 150 && later <= 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        later = source.secondsSinceInput();
    }
    EXPECT_GT(later, 0.0);
    EXPECT_LT(later, 1e7);
}

namespace {

QCoreApplication& application()
{
    return pellwick::testing::ensureApplication();
}

class FakeMutterIdleMonitor : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.IdleMonitor")
public slots:
    Q_SCRIPTABLE qulonglong GetIdletime() { return 4200; }  // milliseconds
};

class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public slots:
    Q_SCRIPTABLE uint GetSessionIdleTime() { return 75; }  // seconds
};

// Asks until the answer arrives, letting the bus deliver in between.
double askUntilAnswered(SystemIdleSource& source)
{
    double value = source.secondsSinceInput();
    for (int i = 0; i < 200 && value == 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        value = source.secondsSinceInput();
    }
    return value;
}

class SessionBusIdle : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        PELLWICK_NEEDS_DESKTOP(QDBusConnection::sessionBus().isConnected(), "no session bus");
        savedDisplay = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");  // the bus is the fallback when there is no X session
    }
    void TearDown() override
    {
        if (!savedDisplay.isEmpty())
            qputenv("DISPLAY", savedDisplay);
    }
    QByteArray savedDisplay;
};

}  // namespace

TEST_F(SessionBusIdle, MutterAnswersInMilliseconds)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    FakeMutterIdleMonitor monitor;
    ASSERT_TRUE(bus.registerObject("/org/gnome/Mutter/IdleMonitor/Core", &monitor, QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(bus.registerService("org.gnome.Mutter.IdleMonitor"));
    SystemIdleSource source;
    EXPECT_DOUBLE_EQ(askUntilAnswered(source), 4.2);
    bus.unregisterService("org.gnome.Mutter.IdleMonitor");
    bus.unregisterObject("/org/gnome/Mutter/IdleMonitor/Core");
}

TEST_F(SessionBusIdle, ScreenSaverAnswersInSecondsWhenMutterIsAbsent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    FakeScreenSaver saver;
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/ScreenSaver", &saver, QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(bus.registerService("org.freedesktop.ScreenSaver"));
    SystemIdleSource source;
    EXPECT_DOUBLE_EQ(askUntilAnswered(source), 75.0);
    bus.unregisterService("org.freedesktop.ScreenSaver");
    bus.unregisterObject("/org/freedesktop/ScreenSaver");
}

#include "idle_source_test.moc"

#include "platform/idle_source.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include "support/desktop_requirement.h"
#include "support/test_application.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <optional>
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
public:
    int asked = 0;
public slots:
    Q_SCRIPTABLE qulonglong GetIdletime()  // milliseconds
    {
        ++asked;
        return 4200;
    }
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

// A fake service on the session bus for the length of a test.
class Served {
public:
    Served(QObject* object, const QString& service, const QString& path) : service_(service), path_(path)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        ok_ = bus.registerObject(path, object, QDBusConnection::ExportScriptableSlots) && bus.registerService(service);
    }
    ~Served()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(service_);
        bus.unregisterObject(path_);
    }
    bool ok() const { return ok_; }

private:
    QString service_;
    QString path_;
    bool ok_ = false;
};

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

TEST_F(SessionBusIdle, ScreenSaverAnswersInSecondsWhenMutterIsAbsent)
{
    FakeScreenSaver saver;
    const Served served(&saver, QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"));
    ASSERT_TRUE(served.ok());
    SystemIdleSource source;
    EXPECT_DOUBLE_EQ(askUntilAnswered(source), 75.0);
}

// Mutter answers in milliseconds. A caller that only compares with a horizon is answered
// from the last reading while it cannot have reached the horizon, and the session is asked
// again once it may have.
TEST_F(SessionBusIdle, MutterAnswersInMillisecondsAndOnlyWhenAHorizonNeedsIt)
{
    FakeMutterIdleMonitor monitor;
    const Served served(&monitor, QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                        QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"));
    ASSERT_TRUE(served.ok());
    SystemIdleSource source;
    ASSERT_DOUBLE_EQ(askUntilAnswered(source), 4.2);
    const int asked = monitor.asked;

    for (int i = 0; i < 5; ++i) {
        const double bound = source.secondsSinceInput(600);
        EXPECT_GE(bound, 4.2);
        EXPECT_LT(bound, 600);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(monitor.asked, asked);

    // 4.2 s can already be past a two-second horizon: the session is asked.
    source.secondsSinceInput(2);
    for (int i = 0; i < 100 && monitor.asked == asked; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(monitor.asked, asked);
}

TEST(IdleReading, BoundBelowTheHorizon)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        IdleReading reading;
        double horizon;
        double now;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {{10, 100, false}, 120, 100, std::nullopt},   // nothing known yet
        {{10, 100, true}, 120, 100, 10.0},            // just asked
        {{10, 100, true}, 120, 150, 60.0},            // idle can have grown by the time since
        {{10, 100, true}, 120, 210, std::nullopt},    // could have reached the horizon
        {{10, 100, true}, 120, 220, std::nullopt},    // exactly at it
        {{10, 100, true}, 120, 90, 10.0},             // a clock that went back adds nothing
        {{130, 100, true}, 120, 100, std::nullopt},   // already past it
        {{10, 100, true}, nan, 100, std::nullopt},
        {{nan, 100, true}, 120, 100, std::nullopt},
        {{10, 100, true}, 120, nan, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> got = c.reading.below(c.horizon, c.now);
        EXPECT_EQ(got.has_value(), c.expected.has_value()) << c.reading.seconds << " at " << c.now;
        if (got && c.expected) {
            EXPECT_DOUBLE_EQ(*got, *c.expected);
        }
    }
}

#include "idle_source_test.moc"

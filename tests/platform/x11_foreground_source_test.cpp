#include "platform/x11_foreground_source.h"

#include <QCoreApplication>

#include "support/desktop_requirement.h"
#include "support/private_x_server.h"
#include "support/test_application.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>

using namespace pellwick;

namespace {

using pellwick::testing::waitFor;

class PrivateX : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString reason;
        PELLWICK_NEEDS_DESKTOP(server.start(reason), reason.toStdString());
        display = server.display();
    }
    pellwick::testing::PrivateXServer server;
    QByteArray display;
};

using pellwick::testing::FakeWindowManager;

QByteArray hostName()
{
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

X11ForegroundSource::Options withoutClientIds()
{
    X11ForegroundSource::Options o;
    o.askServerForClientPid = false;
    return o;
}

}  // namespace

TEST_F(PrivateX, WithoutAWindowManagerTheForegroundIsUnknown)
{
    X11ForegroundSource source(display);
    EXPECT_FALSE(source.isAvailable()) << "no published active window is no answer, not \"nobody in front\"";
    EXPECT_FALSE(source.activeProcess().has_value());
}

TEST_F(PrivateX, TheServerNamesTheClientOfAWindowWithoutAPid)
{
    FakeWindowManager wm(display.constData());  // this process is the window's client
    X11ForegroundSource source(display);
    int changes = 0;
    source.setChangeHandler([&] { ++changes; });
    wm.activate(wm.window);
    ASSERT_TRUE(waitFor([&] { return source.activeProcess() == ::getpid(); }, 20'000));
    EXPECT_TRUE(source.isAvailable());
    EXPECT_GE(changes, 1);

    // What the window claims does not override what the server knows.
    wm.setPid(4242);
    wm.setMachine("elsewhere.example");
    source.refresh();
    EXPECT_EQ(source.activeProcess(), ::getpid());

    // The window manager says nothing is active: known, and nobody is in front.
    wm.activate(XCB_WINDOW_NONE);
    ASSERT_TRUE(waitFor([&] { return !source.activeProcess().has_value(); }, 20'000));
    EXPECT_TRUE(source.isAvailable());
}

TEST_F(PrivateX, WithoutClientIdsOnlyALocalDeclaredPidIsKnown)
{
    FakeWindowManager wm(display.constData());
    X11ForegroundSource source(display, withoutClientIds());
    wm.activate(wm.window);
    // No _NET_WM_PID: unknown, never "nobody in front".
    ASSERT_TRUE(waitFor([&] { return !source.isAvailable(); }, 20'000));
    EXPECT_FALSE(source.activeProcess().has_value());

    // The pid arrives late: the source follows the window's own property change, no poll.
    wm.setPid(4242);
    ASSERT_TRUE(waitFor([&] { return source.activeProcess() == 4242; }, 20'000));
    EXPECT_TRUE(source.isAvailable());

    // A window of another machine, or one whose machine is written differently, names a pid
    // that is not ours: unknown again.
    wm.setMachine("elsewhere.example");
    source.refresh();
    EXPECT_FALSE(source.isAvailable());
    EXPECT_FALSE(source.activeProcess().has_value());
    // While unknown the window is watched: its machine written right makes it known.
    wm.setMachine(hostName());
    ASSERT_TRUE(waitFor([&] { return source.activeProcess() == 4242; }, 20'000));
}

TEST(X11ForegroundSource, UnavailableWithoutAServerOrUnderWayland)
{
    pellwick::testing::ensureApplication();
    X11ForegroundSource none(":987");
    EXPECT_FALSE(none.isAvailable());
    EXPECT_FALSE(none.activeProcess().has_value());

    const QByteArray saved = qgetenv("WAYLAND_DISPLAY");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    X11ForegroundSource wayland;
    EXPECT_FALSE(wayland.isAvailable());
    if (saved.isEmpty())
        qunsetenv("WAYLAND_DISPLAY");
    else
        qputenv("WAYLAND_DISPLAY", saved);
}

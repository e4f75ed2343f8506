/*
 * Runs LinuxDesktopEnv against private servers, with the test playing the other side: settings
 * portal and power daemon on a session bus, window manager and compositor on an Xvfb display. In
 * the bus tests the client connection goes to the object under test while the server connection
 * owns the names and sends the signals, so results come through the event loop and have to be
 * waited for. In the X tests the fixture changes the display over its own connection, and sync()
 * must follow before the object under test is asked. Each half switches the other off, with
 * display ":987" or with bus connections that were never opened.
 */
#include "platform/linux_desktop_env.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "support/private_session_bus.h"
#include "support/test_application.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>

using namespace pellwick;
using pellwick::testing::waitFor;

namespace {

// For checks that nothing changed: waiting on a condition that already holds would return before
// an unwanted signal had arrived. This keeps handling events for the whole time instead, so a
// wrong reaction has its chance to show.
void settle(int ms = 200)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

// QDBusVariant makes the value travel as a D-Bus variant instead of its plain type. Applied twice,
// true becomes a variant holding a variant holding a boolean.
QVariant variant(const QVariant& inner)
{
    return QVariant::fromValue(QDBusVariant(inner));
}

// The settings portal: answers Read for the animation key, wrapped twice as version 1 does.
class FakePortal : public QDBusVirtualObject {
public:
    QVariant animations = true;
    int reads = 0;
    QString introspect(const QString&) const override { return {}; }
    // Returning false leaves the message to Qt, which answers with an error. A Read for another
    // key gets an error reply too, so the caller is not left waiting for a timeout.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != "org.freedesktop.portal.Settings" || message.member() != "Read")
            return false;
        ++reads;
        const QVariantList a = message.arguments();
        if (a.size() == 2 && a[0] == "org.gnome.desktop.interface" && a[1] == "enable-animations")
            connection.send(message.createReply(variant(variant(animations))));
        else
            connection.send(message.createErrorReply("org.freedesktop.portal.Error.NotFound", "no such key"));
        return true;
    }
};

// The power profiles daemon's ActiveProfile property.
class FakePowerProfiles : public QDBusVirtualObject {
public:
    // Compared with the first argument of Get, so one fake can stand for either daemon name. Set
    // it before the fake is registered.
    QString interface;
    QString profile = "balanced";
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != "Get")
            return false;
        const QVariantList a = message.arguments();
        // The value is wrapped once here, as a property Get returns a single variant, unlike the
        // portal's Read above.
        if (a.size() == 2 && a[0] == interface && a[1] == "ActiveProfile")
            connection.send(message.createReply(variant(profile)));
        else
            connection.send(message.createErrorReply("org.freedesktop.DBus.Error.UnknownProperty", "no"));
        return true;
    }
};

// Fixture with a fresh bus for each test. A failed assertion in SetUp keeps the test body from
// running, so the bodies use both pointers without checking them.
class DesktopEnvBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        pellwick::testing::ensureApplication();
        ASSERT_TRUE(bus.startDaemon()) << "dbus-daemon is part of the set-up";
        ASSERT_TRUE(bus.connect(QStringLiteral("env")));
        client = &bus.client();
        server = &bus.server();
    }
    // The object is registered before the name, so a client that reacts to the name appearing
    // finds something there to answer its Read.
    void servePortal(FakePortal& portal)
    {
        ASSERT_TRUE(server->registerVirtualObject("/org/freedesktop/portal/desktop", &portal));
        ASSERT_TRUE(server->registerService("org.freedesktop.portal.Desktop"));
    }
    // Sends namespace, key and value, the value wrapped once where Read wraps it twice. The fake's
    // own animations field stays as it was, so a change seen after this comes from the signal and
    // not from a new Read.
    void emitAnimations(const QVariant& value, const QString& ns = "org.gnome.desktop.interface")
    {
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/portal/desktop",
                                                         "org.freedesktop.portal.Settings", "SettingChanged");
        signal << ns << QString("enable-animations") << variant(value);
        server->send(signal);
    }
    // The arguments are the interface, the map of changed properties and an empty list of
    // invalidated ones. As the new value is in the map, the listener needs no Get; the fake's
    // profile is left unchanged.
    void emitProfile(const QString& path, const QString& interface, const QString& profile)
    {
        QDBusMessage signal = QDBusMessage::createSignal(path, "org.freedesktop.DBus.Properties", "PropertiesChanged");
        signal << interface << QVariantMap{{"ActiveProfile", profile}} << QStringList();
        server->send(signal);
    }

    pellwick::testing::PrivateSessionBus bus;
    QDBusConnection* client = nullptr;
    QDBusConnection* server = nullptr;
};

}  // namespace

TEST_F(DesktopEnvBus, ReducedAnimationsFollowThePortal)
{
    FakePortal portal;
    portal.animations = false;
    servePortal(portal);
    LinuxDesktopEnv env(*client, *client, ":987");  // no display needed here
    int changes = 0;
    env.setChangeHandler([&] { ++changes; });
    // The event loop has not run since the construction, so this holds only while the constructor
    // does not wait for the portal's reply.
    EXPECT_FALSE(env.reduceMotion()) << "nothing is known before the answer comes";
    ASSERT_TRUE(waitFor([&] { return env.reduceMotion(); }));
    EXPECT_EQ(changes, 1);

    emitAnimations(true);
    ASSERT_TRUE(waitFor([&] { return !env.reduceMotion(); }));
    // Another namespace's key of the same name, or a value of another type, is not ours.
    emitAnimations(false, "org.example.other");
    // A string "false" converts to boolean false in QVariant, so code that converted without
    // checking the type would wrongly reduce motion here.
    emitAnimations(QString("false"));
    settle();
    EXPECT_FALSE(env.reduceMotion());
    emitAnimations(false);
    ASSERT_TRUE(waitFor([&] { return env.reduceMotion(); }));
    // Three real changes: the first answer turned it on, the signal with true turned it off, the
    // last one with false turned it on again. The two ignored signals must not have called the
    // handler.
    EXPECT_EQ(changes, 3);

    // The portal leaving takes the setting with it.
    ASSERT_TRUE(server->unregisterService("org.freedesktop.portal.Desktop"));
    ASSERT_TRUE(waitFor([&] { return !env.reduceMotion(); }));
}

TEST_F(DesktopEnvBus, PortalArrivingLaterIsAsked)
{
    LinuxDesktopEnv env(*client, *client, ":987");
    // Lets the start-up without a portal run its course first, so what follows tests the later
    // arrival. No signal is sent in this test, so the setting can only come from a Read made once
    // the name appears.
    settle();
    EXPECT_FALSE(env.reduceMotion()) << "no portal: animations as usual";
    FakePortal portal;
    portal.animations = false;
    servePortal(portal);
    ASSERT_TRUE(waitFor([&] { return env.reduceMotion(); }));
}

// Runs the same story for both daemon names, with a new fake and a new environment each time, so
// nothing carries over from the first name to the second.
TEST_F(DesktopEnvBus, PowerSaverFromEitherDaemonName)
{
    struct Case {
        const char* service;
        const char* path;
        const char* interface;
    };
    for (const Case& c : {Case{"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles", "net.hadess.PowerProfiles"},
                          Case{"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles",
                               "org.freedesktop.UPower.PowerProfiles"}}) {
        SCOPED_TRACE(c.service);
        FakePowerProfiles power;
        power.interface = c.interface;
        power.profile = "power-saver";
        ASSERT_TRUE(server->registerVirtualObject(c.path, &power));
        ASSERT_TRUE(server->registerService(c.service));
        LinuxDesktopEnv env(*client, *client, ":987");
        ASSERT_TRUE(waitFor([&] { return env.lowPower(); }));

        emitProfile(c.path, c.interface, "performance");
        // The fake would still answer "power-saver" to a Get, so low power can end here only
        // through the value carried by the signal.
        ASSERT_TRUE(waitFor([&] { return !env.lowPower(); }));
        emitProfile(c.path, c.interface, "power-saver");
        ASSERT_TRUE(waitFor([&] { return env.lowPower(); }));
        // The same signal from another interface says nothing about power.
        emitProfile(c.path, "org.example.Other", "balanced");
        // Had the foreign "balanced" been taken, low power would have gone off within this time.
        settle();
        EXPECT_TRUE(env.lowPower());

        ASSERT_TRUE(server->unregisterService(c.service));
        ASSERT_TRUE(waitFor([&] { return !env.lowPower(); })) << "no daemon: no power-saver mode";
        // The fake dies at the end of this pass while the connection lives on, so its path is
        // given up first.
        server->unregisterObject(c.path);
    }
}

TEST_F(DesktopEnvBus, NoServicesAndNoBusesAreNoFailure)
{
    LinuxDesktopEnv env(*client, *client, ":987");
    settle();
    EXPECT_FALSE(env.reduceMotion());
    EXPECT_FALSE(env.lowPower());
    EXPECT_FALSE(env.hasDisplay());
    EXPECT_FALSE(env.compositorPresent());
    EXPECT_TRUE(env.onScreenWindows().empty());

    // No connection of this name was ever opened, so this is a step beyond a bus without services:
    // calls and subscriptions cannot even be sent.
    LinuxDesktopEnv none(QDBusConnection("not-connected"), QDBusConnection("not-connected"), ":987");
    settle(50);
    EXPECT_FALSE(none.reduceMotion());
    EXPECT_FALSE(none.lowPower());
}

// ---- The X server: a private Xvfb, with the test playing the window manager ----

namespace {

// Fixture with one Xvfb process per test, so windows, properties and selections never leak from
// one test to the next.
class PrivateXServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        pellwick::testing::ensureApplication();
        // With -displayfd the server picks a free display number itself and writes it to its
        // standard output, so tests running side by side do not clash.
        server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        ASSERT_TRUE(server.waitForStarted(5000)) << "Xvfb is part of the set-up";
        // The number is written once the server is ready for clients, so this wait also covers its
        // start-up. A line "99" becomes the display ":99".
        ASSERT_TRUE(waitFor([&] { return server.canReadLine(); }, 10000));
        display = ":" + server.readLine().trimmed();
        int screen = 0;
        c = xcb_connect(display.constData(), &screen);
        // xcb_connect returns an object even when it fails, so the error has to be asked for, and
        // TearDown must still release it.
        ASSERT_FALSE(xcb_connection_has_error(c));
        xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        root = s->root;
        visual = s->root_visual;
    }
    // Also runs when SetUp failed half-way, hence the check. A test that disconnects by itself
    // must set c to null, or the connection would be freed twice.
    void TearDown() override
    {
        if (c)
            xcb_disconnect(c);
        server.terminate();
        server.waitForFinished(5000);
    }
    // The 0 asks the server to create the atom if it is new, so made-up names work too. Each call
    // is a round trip; the reply belongs to the caller, and 0 comes back if there was none.
    xcb_atom_t atom(const char* name)
    {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    }
    // The border is 0, so the bounds are exactly the numbers given. Nobody on this server
    // redirects map requests, so a window is mapped without a window manager's consent. The
    // requests are flushed but perhaps not yet carried out when this returns.
    xcb_window_t window(int x, int y, int w, int h, bool map = true, bool overrideRedirect = false)
    {
        const xcb_window_t id = xcb_generate_id(c);
        const uint32_t values[] = {overrideRedirect ? 1u : 0u};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id, root, int16_t(x), int16_t(y), uint16_t(w), uint16_t(h), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, visual, XCB_CW_OVERRIDE_REDIRECT, values);
        if (map)
            xcb_map_window(c, id);
        xcb_flush(c);
        return id;
    }
    // Keeps the order of the names, which counts for window types, listed by preference. The
    // length is in 32-bit items, not bytes.
    void setAtoms(xcb_window_t w, const char* property, std::initializer_list<const char*> names)
    {
        std::vector<xcb_atom_t> atoms;
        for (const char* n : names)
            atoms.push_back(atom(n));
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(property), XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                            atoms.data());
        xcb_flush(c);
    }
    void setPid(xcb_window_t w, quint32 pid)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_flush(c);
    }
    void setMachine(xcb_window_t w, const QByteArray& host)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                            uint32_t(host.size()), host.constData());
        xcb_flush(c);
    }
    // Plays the window manager's part: the list runs from bottom to top and replaces the earlier
    // one. It does not restack the windows themselves.
    void setStacking(std::vector<xcb_window_t> windows)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 32,
                            uint32_t(windows.size()), windows.data());
        xcb_flush(c);
    }
    // The server handles one connection's requests in order, so the reply to this cheap question
    // proves that the earlier ones are done. Without it the environment, on another connection,
    // could ask before they take effect.
    void sync()
    {
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    QProcess server;
    QByteArray display;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_visualid_t visual = 0;
};

}  // namespace

// Ten ids are listed and six are expected. The desktop, the minimised window, the unmapped one and
// an id the test never created drop out; the rest keep their order.
TEST_F(PrivateXServer, WindowListInStackingOrderWithLayersAndPids)
{
    // One byte less than the zeroed buffer is offered, so the name stays terminated even if it is
    // cut short.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);

    const xcb_window_t desktop = window(0, 0, 1280, 800);
    setAtoms(desktop, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DESKTOP"});
    const xcb_window_t dock = window(0, 770, 1280, 30);
    setAtoms(dock, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DOCK"});
    const xcb_window_t editor = window(10, 20, 300, 200);
    setPid(editor, 4242);
    setMachine(editor, host);
    // A process id means something only on its own machine: 77 comes with another host name, so no
    // pid is expected, while the editor's 4242 comes with this host's and is kept.
    const xcb_window_t remote = window(40, 50, 100, 100);
    setPid(remote, 77);
    setMachine(remote, "elsewhere.example");
    const xcb_window_t untyped = window(1000, 10, 80, 60);
    const xcb_window_t kept = window(5, 5, 50, 50);
    setAtoms(kept, "_NET_WM_STATE", {"_NET_WM_STATE_ABOVE"});
    const xcb_window_t utility = window(5, 5, 50, 50);
    setAtoms(utility, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_UNKNOWN_KIND", "_NET_WM_WINDOW_TYPE_UTILITY"});
    const xcb_window_t minimised = window(5, 5, 50, 50);
    setAtoms(minimised, "_NET_WM_STATE", {"_NET_WM_STATE_HIDDEN"});
    const xcb_window_t unmapped = window(5, 5, 50, 50, false);
    setStacking({desktop, dock, editor, remote, untyped, kept, utility, minimised, unmapped, 0x7ffffff});
    sync();

    LinuxDesktopEnv env(QDBusConnection("not-connected"), QDBusConnection("not-connected"), display);
    ASSERT_TRUE(env.hasDisplay());
    const std::vector<ScreenWindow> windows = env.onScreenWindows();
    std::vector<ScreenWindow> expected{
        {dock, QRect(0, 770, 1280, 30), std::nullopt, WindowLayer::dock},
        {editor, QRect(10, 20, 300, 200), 4242, WindowLayer::normal},
        {remote, QRect(40, 50, 100, 100), std::nullopt, WindowLayer::normal},
        {untyped, QRect(1000, 10, 80, 60), std::nullopt, WindowLayer::normal},
        {kept, QRect(5, 5, 50, 50), std::nullopt, WindowLayer::above},
        {utility, QRect(5, 5, 50, 50), std::nullopt, WindowLayer::other},
    };
    // Must stop the test on a mismatch, as the loop below would read past the end of a shorter
    // list.
    ASSERT_EQ(windows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(windows[i].id, expected[i].id);
        EXPECT_EQ(windows[i].bounds, expected[i].bounds);
        EXPECT_EQ(windows[i].pid, expected[i].pid);
        EXPECT_EQ(windows[i].layer, expected[i].layer);
    }

    // The list is read when asked: a window going away is gone at the next question.
    xcb_destroy_window(c, editor);
    sync();
    // The stacking list still names the editor, so the dead id has to be passed over: five windows
    // are left of six.
    EXPECT_EQ(env.onScreenWindows().size(), expected.size() - 1);
}

// No stacking list is set here, so the root's own children are taken, bottom to top. Of three, the
// unmapped one is left out, and the override-redirect menu counts as other rather than normal.
TEST_F(PrivateXServer, WithoutAWindowManagerTheRootsChildrenCount)
{
    const xcb_window_t plain = window(0, 0, 1280, 800);
    const xcb_window_t menu = window(10, 10, 40, 40, true, true);
    window(10, 10, 40, 40, false);
    sync();
    LinuxDesktopEnv env(QDBusConnection("not-connected"), QDBusConnection("not-connected"), display);
    const std::vector<ScreenWindow> windows = env.onScreenWindows();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].id, plain);
    EXPECT_EQ(windows[0].layer, WindowLayer::normal);
    EXPECT_EQ(windows[1].id, menu);
    EXPECT_EQ(windows[1].layer, WindowLayer::other);
}

TEST_F(PrivateXServer, CompositorIsTheOwnerOfTheScreensSelection)
{
    LinuxDesktopEnv env(QDBusConnection("not-connected"), QDBusConnection("not-connected"), display);
    EXPECT_FALSE(env.compositorPresent());
    // Owning a selection takes a window but not a visible one, so it stays unmapped.
    const xcb_window_t owner = window(0, 0, 1, 1, false);
    xcb_set_selection_owner(c, owner, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
    sync();
    EXPECT_TRUE(env.compositorPresent());
    // The server drops a selection when its owner window is destroyed. The environment was built
    // before the owner came, so both changes show that it asks each time.
    xcb_destroy_window(c, owner);
    sync();
    EXPECT_FALSE(env.compositorPresent());
}

TEST_F(PrivateXServer, PointerPlaceIsTheServersAndFreshAfterAPause)
{
    LinuxDesktopEnv env(QDBusConnection("not-connected"), QDBusConnection("not-connected"), display);
    // With no source window and the root as destination, the coordinates are absolute. The sync
    // makes sure the pointer has moved before the other connection asks.
    const auto warp = [&](int x, int y) {
        xcb_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, int16_t(x), int16_t(y));
        sync();
    };
    warp(100, 200);
    EXPECT_EQ(env.pointerPosition(), QPoint(100, 200));
    // Calls in quick succession may answer with the query sent at the previous call; one after
    // a pause, or one that allows no reuse, answers with where the pointer is now.
    warp(300, 400);
    // Has to stay longer than the age up to which pointerPosition() reuses an answer by default.
    QThread::msleep(120);
    EXPECT_EQ(env.pointerPosition(), QPoint(300, 400));
    warp(500, 600);
    EXPECT_EQ(env.pointerPosition(0), QPoint(500, 600));

    // A call that allows reuse sends the next query; once the server has answered it (a round
    // trip on the same connection comes after it), a quick call takes that answer without
    // asking again: the pointer's place before the warp. The next takes the query that call
    // sent, after the warp.
    const int patient = 60'000;  // no machine is that slow between two calls
    EXPECT_EQ(env.pointerPosition(patient), QPoint(500, 600));
    // Called for its round trip alone. Without it the server might read the waiting query only
    // after the warp and answer 700,100 to the next call. An extra pointerPosition() in this
    // sequence would shift the answers below by one.
    env.compositorPresent();
    warp(700, 100);
    EXPECT_EQ(env.pointerPosition(patient), QPoint(500, 600)) << "a quick call waits on no new query";
    EXPECT_EQ(env.pointerPosition(patient), QPoint(700, 100)) << "the query sent at the last call sees the warp";
    warp(100, 100);
    // The call before left a query behind that was answered with 700,100, so this also shows that
    // a waiting answer is thrown away.
    EXPECT_EQ(env.pointerPosition(0), QPoint(100, 100)) << "a call that allows no reuse asks afresh";
}

TEST_F(PrivateXServer, ServerGoingAwayLeavesNothingOnScreen)
{
    window(0, 0, 100, 100);
    sync();
    LinuxDesktopEnv env(QDBusConnection("not-connected"), QDBusConnection("not-connected"), display);
    // Shows that the connection worked and the window was seen, so the empty list below comes from
    // the loss of the server.
    EXPECT_EQ(env.onScreenWindows().size(), 1u);
    xcb_disconnect(c);
    c = nullptr;
    server.terminate();
    // Waits for the process to end, so the questions below meet a closed connection and not a
    // server still shutting down.
    server.waitForFinished(5000);
    EXPECT_TRUE(env.onScreenWindows().empty());
    EXPECT_FALSE(env.compositorPresent());
    EXPECT_FALSE(env.pointerPosition());
    EXPECT_FALSE(env.hasDisplay());
}

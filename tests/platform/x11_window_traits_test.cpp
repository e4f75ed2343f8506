#include "platform/x11_window_traits.h"

#include "support/child_routine.h"
#include "support/desktop_requirement.h"
#include "support/private_x_server.h"
#include "support/test_application.h"

#include <QGuiApplication>
#include <QProcess>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

using namespace pellwick;

namespace {

// What Qt's own client has selected on the window.
uint32_t qtEventMask(QWindow& window)
{
    auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = native->connection();
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(window.winId())), nullptr);
    if (!reply)
        return 0;
    const uint32_t mask = reply->your_event_mask;
    std::free(reply);
    return mask;
}

// Run on the private X server with Qt's xcb platform (no window manager: the server's own
// configure notices tell Qt of a move). Every failed check is printed; the status is 1 then.
const pellwick::testing::ChildRoutine quietChild("x11-quiet-structure-events", [](int argc, char** argv) {
    QGuiApplication app(argc, argv);
    int failures = 0;
    auto check = [&](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "failed: %s\n", what);
            ++failures;
        }
    };
    constexpr uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;

    QWindow window;
    window.setFlags(Qt::FramelessWindowHint);
    window.setGeometry(10, 10, 40, 30);
    window.show();
    check(pellwick::testing::waitFor([&] { return window.isExposed(); }), "the window is shown");
    check(X11WindowTraits::available(), "Qt runs on X11");

    const uint32_t before = qtEventMask(window);
    check(before & structure, "Qt selects structure events on its window");
    X11WindowTraits::restoreStructureEvents(&window);  // nothing was taken: nothing changes
    check(qtEventMask(window) == before, "a restore without a quiet changes nothing");

    check(X11WindowTraits::quietStructureEvents(&window), "the structure events are taken");
    check(X11WindowTraits::structureEventsQuiet(&window), "the window says so");
    check(!X11WindowTraits::quietStructureEvents(&window), "a second quiet does nothing");
    check(qtEventMask(window) == (before & ~structure), "only the structure events are gone");

    // Moves Qt does not make itself go unheard while quiet ...
    check(X11WindowTraits::moveWindow(&window, QPoint(100, 60)), "a step's move is sent");
    pellwick::testing::waitFor([] { return false; }, 300);
    check(window.position() == QPoint(10, 10), "Qt did not hear of the step");

    // ... and are heard again once restored.
    X11WindowTraits::restoreStructureEvents(&window);
    check(!X11WindowTraits::structureEventsQuiet(&window), "the window is no longer quiet");
    check(qtEventMask(window) == before, "Qt's mask is back as it was");
    check(X11WindowTraits::moveWindow(&window, QPoint(120, 70)), "a later move is sent");
    check(pellwick::testing::waitFor([&] { return window.position() == QPoint(120, 70); }), "Qt hears of moves again");

    // A window without a native window yet, or off-screen objects, are left alone.
    QWindow unshown;
    check(!X11WindowTraits::quietStructureEvents(&unshown), "no native window: nothing to quiet");
    check(!X11WindowTraits::quietStructureEvents(nullptr), "no window: nothing to quiet");
    X11WindowTraits::restoreStructureEvents(nullptr);
    return failures == 0 ? 0 : 1;
});

}  // namespace

TEST(X11WindowTraits, StructureEventsAreHeldBackAndGivenBack)
{
    pellwick::testing::ensureApplication();
    pellwick::testing::PrivateXServer server;
    QString reason;
    PELLWICK_NEEDS_DESKTOP(server.start(reason), reason.toStdString());
    QProcess child;
    pellwick::testing::startChild(child, "x11-quiet-structure-events",
                                  {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + QString::fromLocal8Bit(server.display())});
    ASSERT_TRUE(child.waitForStarted(10'000));
    ASSERT_TRUE(child.waitForFinished(60'000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}

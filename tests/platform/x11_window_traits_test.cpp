#include "platform/x11_window_traits.h"

#include "support/child_routine.h"
#include "support/desktop_requirement.h"
#include "support/test_application.h"

#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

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
    pellwick::testing::ChildChecks check;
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
    return check.status();
});

// The window's _MOTIF_WM_HINTS as five numbers (none when it has none).
std::vector<uint32_t> motifHints(QWindow& window)
{
    auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = native->connection();
    static constexpr char name[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return {};
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, static_cast<xcb_window_t>(window.winId()), atom->atom, atom->atom, 0, 5), nullptr);
    std::free(atom);
    std::vector<uint32_t> values;
    if (reply && reply->format == 32) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(v, v + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// Each kind of fixed-size window gets hints that offer moving and closing, minimising only
// where its flags ask for it, and never resizing or maximising, whatever Qt wrote before.
const pellwick::testing::ChildRoutine fixedSizeChild("x11-declare-fixed-size", [](int argc, char** argv) {
    QGuiApplication app(argc, argv);
    pellwick::testing::ChildChecks check;
    // Motif bits: functions resize 2, move 4, minimise 8, maximise 16, close 32; decorations
    // resize handles 4, title 8, minimise 32, maximise 64.
    struct Case {
        const char* name;
        Qt::WindowFlags flags;
        uint32_t functions;
        bool minimiseButton;
    };
    const Qt::WindowFlags titled = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    const Case cases[] = {
        {"close only", Qt::Window | titled, 4 | 32, false},
        {"close and minimise", Qt::Window | titled | Qt::WindowMinimizeButtonHint, 4 | 8 | 32, true},
        {"a dialog", Qt::Dialog | titled, 4 | 32, false},
    };
    for (const Case& c : cases) {
        QWindow window;
        window.setFlags(c.flags);
        window.setGeometry(10, 10, 60, 40);
        window.create();
        check(X11WindowTraits::declareFixedSize(&window), c.name);
        const std::vector<uint32_t> hints = motifHints(window);
        if (hints.size() != 5) {
            check(false, c.name);
            continue;
        }
        check((hints[0] & 3) == 3, c.name);
        check(hints[1] == c.functions, c.name);
        check((hints[2] & (1 | 4 | 64)) == 0 && (hints[2] & 8), c.name);
        check(bool(hints[2] & 32) == c.minimiseButton, c.name);
    }
    QWindow unshown;
    check(!X11WindowTraits::declareFixedSize(&unshown), "no native window: nothing is sent");
    check(!X11WindowTraits::declareFixedSize(nullptr), "no window: nothing is sent");
    return check.status();
});

}  // namespace

TEST(X11WindowTraits, FixedSizeWindowsOfferNeitherResizingNorMaximising)
{
    pellwick::testing::ensureApplication();
    pellwick::testing::runChildOnPrivateXServer("x11-declare-fixed-size");
}

TEST(X11WindowTraits, StructureEventsAreHeldBackAndGivenBack)
{
    pellwick::testing::ensureApplication();
    pellwick::testing::runChildOnPrivateXServer("x11-quiet-structure-events");
}

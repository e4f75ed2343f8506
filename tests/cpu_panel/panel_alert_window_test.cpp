// The CPU panel's alerts (the quit confirmation and its result) as windows on an X server: they
// belong to their panel, so they get no taskbar or pager entry of their own.
#include "style/panel_style.h"

#include "support/child_routine.h"
#include "support/test_application.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pellwick {
namespace {

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply)
        atom = reply->atom;
    std::free(reply);
    return atom;
}

// The window's _NET_WM_STATE atoms as the server holds them.
std::vector<xcb_atom_t> netWmState(QWindow* window)
{
    auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = native->connection();
    const xcb_atom_t state = atomNamed(c, "_NET_WM_STATE");
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, static_cast<xcb_window_t>(window->winId()), state, XCB_ATOM_ATOM, 0, 64), nullptr);
    std::vector<xcb_atom_t> atoms;
    if (reply && reply->format == 32) {
        const auto* v = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        atoms.assign(v, v + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return atoms;
}

const testing::ChildRoutine alertChild("panel-alert-out-of-the-taskbar", [](int argc, char** argv) {
    QApplication app(argc, argv);
    testing::ChildChecks check;
    QWidget panel;
    panel.setGeometry(40, 40, 420, 590);
    panel.show();
    check(testing::waitFor([&] { return panel.windowHandle() && panel.windowHandle()->isExposed(); }), "panel shown");

    // Asked twice in a row, as the confirmation and then the result are.
    for (const char* title : {"Quit this process?", "Pellwick"}) {
        auto* alert = new PanelAlert(QString::fromUtf8(title), QStringLiteral("message"),
                                     {{QStringLiteral("OK"), PanelAlert::Role::normal, QStringLiteral("ok"), {}}}, &panel);
        alert->present();
        check(testing::waitFor([&] { return alert->windowHandle() && alert->windowHandle()->isExposed(); }),
              "alert shown");
        auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        const std::vector<xcb_atom_t> state = netWmState(alert->windowHandle());
        for (const char* wanted : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
            const xcb_atom_t atom = atomNamed(native->connection(), wanted);
            check(std::find(state.begin(), state.end(), atom) != state.end(), wanted);
        }
        alert->close();
    }
    return check.status();
});

TEST(PanelAlertWindow, BelongsToItsPanelWithoutATaskbarEntryOfItsOwn)
{
    testing::ensureApplication(testing::ApplicationKind::widgets);
    testing::runChildOnPrivateXServer("panel-alert-out-of-the-taskbar");
}

}  // namespace
}  // namespace pellwick

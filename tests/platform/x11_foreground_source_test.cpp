#include "platform/x11_foreground_source.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "support/test_application.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>

using namespace pellwick;

namespace {

QCoreApplication& app()
{
    return pellwick::testing::ensureApplication();
}

using pellwick::testing::waitFor;

// Plays the window manager: a window of its own, and the root's active-window property.
struct FakeWindowManager {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_window_t window = 0;
    xcb_atom_t active = 0;
    xcb_atom_t pid = 0;

    explicit FakeWindowManager(const char* display)
    {
        int screen = 0;
        c = xcb_connect(display, &screen);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen; ++i)
            xcb_screen_next(&it);
        root = it.data->root;
        active = atom("_NET_ACTIVE_WINDOW");
        pid = atom("_NET_WM_PID");
        window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          it.data->root_visual, 0, nullptr);
        xcb_flush(c);
    }
    ~FakeWindowManager()
    {
        xcb_destroy_window(c, window);
        xcb_disconnect(c);
    }
    xcb_atom_t atom(const char* name)
    {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    }
    void setPid(quint32 value)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, pid, XCB_ATOM_CARDINAL, 32, 1, &value);
        xcb_flush(c);
    }
    void setMachine(const QByteArray& host)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                            uint32_t(host.size()), host.constData());
        xcb_flush(c);
    }
    void activate(xcb_window_t w)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, active, XCB_ATOM_WINDOW, 32, 1, &w);
        xcb_flush(c);
    }
};

}  // namespace

TEST(X11ForegroundSource, FollowsTheActiveWindowOfThisMachine)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no X session";
    app();
    FakeWindowManager wm(display);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    wm.setPid(4242);
    wm.setMachine(host);

    X11ForegroundSource source(display, 60'000);  // events only: the poll would hide a missed event
    ASSERT_TRUE(source.isAvailable());
    int changes = 0;
    source.setChangeHandler([&] { ++changes; });

    wm.activate(wm.window);
    ASSERT_TRUE(waitFor([&] { return source.activeProcess() == 4242; }));
    EXPECT_GE(changes, 1);

    // A window of another machine names a pid there, not here.
    wm.setMachine("elsewhere.example");
    source.refresh();
    EXPECT_FALSE(source.activeProcess().has_value());

    wm.setMachine(host);
    source.refresh();
    EXPECT_EQ(source.activeProcess(), 4242);
    wm.activate(XCB_WINDOW_NONE);
    ASSERT_TRUE(waitFor([&] { return !source.activeProcess().has_value(); }));
}

TEST(X11ForegroundSource, UnavailableWithoutAServerOrUnderWayland)
{
    app();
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

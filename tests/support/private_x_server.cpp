#include "support/private_x_server.h"

#include "support/test_application.h"

#include <QStandardPaths>

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace pellwick::testing {

PrivateXServer::~PrivateXServer()
{
    if (server_.state() == QProcess::NotRunning)
        return;
    server_.terminate();
    if (!server_.waitForFinished(5000)) {
        server_.kill();
        server_.waitForFinished(5000);
    }
}

bool PrivateXServer::answers() const
{
    xcb_connection_t* c = xcb_connect(display_.constData(), nullptr);
    const bool ok = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return ok;
}

bool PrivateXServer::start(QString& reason)
{
    ensureApplication();
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        reason = QStringLiteral("Xvfb is not installed (scripts/setup.sh installs it)");
        return false;
    }
    // The server picks a free display itself and names it: no race with the test programs
    // that run side by side, and no chance of talking to another test's server.
    // -noreset: the server keeps its state when its last client leaves, as a desktop does.
    server_.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("320x200x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
    if (!server_.waitForStarted(5000)) {
        reason = QStringLiteral("Xvfb does not start");
        return false;
    }
    QByteArray said;
    while (!said.contains('\n') && server_.waitForReadyRead(30'000))
        said += server_.readAllStandardOutput();
    const QByteArray number = said.trimmed();
    if (number.isEmpty()) {
        reason = QStringLiteral("Xvfb named no display: ") + QString::fromLocal8Bit(server_.readAllStandardError());
        return false;
    }
    display_ = ":" + number;
    if (waitFor([&] { return answers(); }, 15'000))
        return true;
    reason = QStringLiteral("Xvfb does not answer on %1 (%2): %3")
                 .arg(QString::fromLatin1(display_))
                 .arg(int(server_.state()))
                 .arg(QString::fromLocal8Bit(server_.readAllStandardError()));
    return false;
}

}  // namespace pellwick::testing

namespace pellwick::testing {

FakeWindowManager::FakeWindowManager(const char* display)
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

FakeWindowManager::~FakeWindowManager()
{
    xcb_destroy_window(c, window);
    xcb_disconnect(c);
}

xcb_atom_t FakeWindowManager::atom(const char* name)
{
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

void FakeWindowManager::setPid(quint32 value)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, pid, XCB_ATOM_CARDINAL, 32, 1, &value);
    sync();
}

void FakeWindowManager::setMachine(const QByteArray& host)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                        uint32_t(host.size()), host.constData());
    sync();
}

void FakeWindowManager::activate(xcb_window_t w)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, active, XCB_ATOM_WINDOW, 32, 1, &w);
    sync();
}

void FakeWindowManager::sync()
{
    // A round trip: the server has done everything asked before it answers.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace pellwick::testing

#include "platform/x11_foreground_source.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace pellwick {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

quint32 internAtom(xcb_connection_t* c, const char* name)
{
    const auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : 0;
}

Reply<xcb_get_property_reply_t> readProperty(xcb_connection_t* c, quint32 window, quint32 atom, quint32 type,
                                         uint32_t longLength)
{
    const auto cookie = xcb_get_property(c, 0, window, atom, type, 0, longLength);
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(c, cookie, nullptr));
}

std::optional<quint32> cardinal(xcb_connection_t* c, quint32 window, quint32 atom, quint32 type)
{
    const auto reply = readProperty(c, window, atom, type, 1);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    quint32 value = 0;
    std::memcpy(&value, xcb_get_property_value(reply.get()), sizeof value);
    return value;
}

}  // namespace

bool X11ForegroundSource::isWaylandSession()
{
    const QByteArray type = qgetenv("XDG_SESSION_TYPE");
    return !qgetenv("WAYLAND_DISPLAY").isEmpty() || type == "wayland";
}

X11ForegroundSource::X11ForegroundSource(const QByteArray& display, int pollMilliseconds, QObject* parent)
    : QObject(parent)
{
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0)
        hostName_ = QByteArray(host);

    if (display.isEmpty() && isWaylandSession())
        return;
    int screenNumber = 0;
    connection_ = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    if (xcb_connection_has_error(connection_)) {
        disconnectFromServer();
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i)
        xcb_screen_next(&it);
    if (it.rem == 0) {
        disconnectFromServer();
        return;
    }
    root_ = it.data->root;
    activeWindowAtom_ = internAtom(connection_, "_NET_ACTIVE_WINDOW");
    pidAtom_ = internAtom(connection_, "_NET_WM_PID");

    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);

    events_ = new QSocketNotifier(xcb_get_file_descriptor(connection_), QSocketNotifier::Read, this);
    connect(events_, &QSocketNotifier::activated, this, [this] { drainEvents(); });
    // The poll catches what events may miss (a window whose pid property arrives late).
    poll_.setInterval(pollMilliseconds);
    connect(&poll_, &QTimer::timeout, this, [this] { refresh(); });
    poll_.start();
    refresh();
}

X11ForegroundSource::~X11ForegroundSource()
{
    disconnectFromServer();
}

void X11ForegroundSource::disconnectFromServer()
{
    delete events_;
    events_ = nullptr;
    poll_.stop();
    if (connection_)
        xcb_disconnect(connection_);
    connection_ = nullptr;
}

void X11ForegroundSource::drainEvents()
{
    if (!connection_)
        return;
    bool activeChanged = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (notify->atom == activeWindowAtom_)
                activeChanged = true;
        }
        std::free(event);
    }
    if (xcb_connection_has_error(connection_)) {
        // The server went away: nothing is known about the foreground any more.
        disconnectFromServer();
        active_.reset();
        notifyChanged();
        return;
    }
    if (activeChanged)
        refresh();
}

void X11ForegroundSource::refresh()
{
    if (!connection_)
        return;
    std::optional<qint32> next;
    const auto window = cardinal(connection_, root_, activeWindowAtom_, XCB_ATOM_WINDOW);
    if (window && *window != XCB_WINDOW_NONE) {
        const auto pid = cardinal(connection_, *window, pidAtom_, XCB_ATOM_CARDINAL);
        // A window of another machine names a pid of that machine, not one of ours.
        const auto machine = readProperty(connection_, *window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 64);
        bool local = true;
        if (machine && machine->format == 8 && xcb_get_property_value_length(machine.get()) > 0) {
            QByteArray name(static_cast<const char*>(xcb_get_property_value(machine.get())),
                            xcb_get_property_value_length(machine.get()));
            while (name.endsWith('\0'))
                name.chop(1);
            local = name == hostName_;
        }
        if (pid && local && *pid > 0 && *pid <= 0x7fffffffu)
            next = static_cast<qint32>(*pid);
    }
    if (xcb_connection_has_error(connection_)) {
        disconnectFromServer();
        next.reset();
    }
    if (next != active_) {
        active_ = next;
        notifyChanged();
    }
}

}  // namespace pellwick

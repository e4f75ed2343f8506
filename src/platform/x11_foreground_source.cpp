// The foreground process on X11, followed by property changes; for the running program's
// monitor.
#include "platform/x11_foreground_source.h"

#include "platform/xcb_calls.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xproto.h>
#ifdef PELLWICK_HAVE_XCB_RES
#include <xcb/res.h>
#endif

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace pellwick {

namespace {

using Xcb::internAtom;
using Xcb::Reply;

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

std::optional<qint32> validPid(quint32 pid)
{
    if (pid > 0 && pid <= 0x7fffffffu)
        return static_cast<qint32>(pid);
    return std::nullopt;
}

}  // namespace

bool X11ForegroundSource::isWaylandSession()
{
    const QByteArray type = qgetenv("XDG_SESSION_TYPE");
    return !qgetenv("WAYLAND_DISPLAY").isEmpty() || type == "wayland";
}

X11ForegroundSource::X11ForegroundSource(const QByteArray& display, QObject* parent)
    : X11ForegroundSource(display, Options{}, parent)
{
}

X11ForegroundSource::X11ForegroundSource(const QByteArray& display, Options options, QObject* parent)
    : QObject(parent)
{
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0)
        hostName_ = QByteArray(host);

    if (display.isEmpty() && isWaylandSession())
        return;
    int screenNumber = 0;
    connection_ = Xcb::connect(display.isEmpty() ? nullptr : display.constData(), screenNumber, root_);
    if (!connection_) {
        disconnectFromServer();
        return;
    }
    activeWindowAtom_ = internAtom(connection_, "_NET_ACTIVE_WINDOW");
    pidAtom_ = internAtom(connection_, "_NET_WM_PID");
#ifdef PELLWICK_HAVE_XCB_RES
    if (options.askServerForClientPid) {
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_res_id);
        if (extension && extension->present) {
            // Client ids came with version 1.2.
            Reply<xcb_res_query_version_reply_t> version(
                xcb_res_query_version_reply(connection_, xcb_res_query_version(connection_, 1, 2), nullptr));
            clientIds_ = version && (version->server_major > 1 ||
                                     (version->server_major == 1 && version->server_minor >= 2));
        }
    }
#else
    Q_UNUSED(options);
#endif

    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);

    events_ = new QSocketNotifier(xcb_get_file_descriptor(connection_), QSocketNotifier::Read, this);
    connect(events_, &QSocketNotifier::activated, this, [this] { drainEvents(); });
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
    if (connection_)
        xcb_disconnect(connection_);
    connection_ = nullptr;
    watched_ = 0;
}

void X11ForegroundSource::drainEvents()
{
    if (!connection_)
        return;
    bool changed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if ((notify->window == root_ && notify->atom == activeWindowAtom_) ||
                (notify->window == watched_ && watched_ != 0 &&
                 (notify->atom == pidAtom_ || notify->atom == XCB_ATOM_WM_CLIENT_MACHINE)))
                changed = true;
        }
        std::free(event);
    }
    if (xcb_connection_has_error(connection_)) {
        // The server went away: nothing is known about the foreground any more.
        disconnectFromServer();
        known_ = false;
        active_.reset();
        notifyChanged();
        return;
    }
    if (changed)
        refresh();
}

void X11ForegroundSource::watchWindow(quint32 window)
{
    if (window == watched_)
        return;
    // Our own interest in the window only: other clients' event masks are their own.
    const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    if (watched_ != 0)
        xcb_change_window_attributes(connection_, watched_, XCB_CW_EVENT_MASK, &none);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    if (window != 0)
        xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    watched_ = window;
}

std::optional<qint32> X11ForegroundSource::serverClientPid(quint32 window) const
{
#ifdef PELLWICK_HAVE_XCB_RES
    if (!clientIds_)
        return std::nullopt;
    // The server knows the pid of a client connected on this machine; it gives none for a
    // remote one, whatever the window claims.
    const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    Reply<xcb_res_query_client_ids_reply_t> reply(
        xcb_res_query_client_ids_reply(connection_, xcb_res_query_client_ids(connection_, 1, &spec), nullptr));
    if (!reply)
        return std::nullopt;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem > 0;
         xcb_res_client_id_value_next(&it)) {
        if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID))
            continue;
        if (xcb_res_client_id_value_value_length(it.data) < 1)
            continue;
        return validPid(*xcb_res_client_id_value_value(it.data));
    }
    return std::nullopt;
#else
    Q_UNUSED(window);
    return std::nullopt;
#endif
}

std::optional<qint32> X11ForegroundSource::declaredPid(quint32 window) const
{
    const auto pid = cardinal(connection_, window, pidAtom_, XCB_ATOM_CARDINAL);
    if (!pid)
        return std::nullopt;
    // A window of another machine names a pid of that machine, not one of ours.
    const auto machine = readProperty(connection_, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 64);
    if (machine && machine->format == 8 && xcb_get_property_value_length(machine.get()) > 0) {
        QByteArray name(static_cast<const char*>(xcb_get_property_value(machine.get())),
                        xcb_get_property_value_length(machine.get()));
        while (name.endsWith('\0'))
            name.chop(1);
        if (name != hostName_)
            return std::nullopt;
    }
    return validPid(*pid);
}

void X11ForegroundSource::refresh()
{
    if (!connection_)
        return;
    bool known = false;
    std::optional<qint32> next;
    const auto property = readProperty(connection_, root_, activeWindowAtom_, XCB_ATOM_WINDOW, 1);
    const bool published = property && property->type == XCB_ATOM_WINDOW && property->format == 32 &&
                           xcb_get_property_value_length(property.get()) >= 4;
    quint32 window = XCB_WINDOW_NONE;
    if (published) {
        std::memcpy(&window, xcb_get_property_value(property.get()), sizeof window);
        if (window == XCB_WINDOW_NONE) {
            known = true;  // the window manager says no window is active
        } else {
            // Watched before its properties are read, so that none that arrives after the
            // read goes unseen.
            watchWindow(window);
            next = serverClientPid(window);
            if (!next)
                next = declaredPid(window);
            known = next.has_value();
        }
    }
    // A window whose pid is not known yet stays watched until its properties tell; a known
    // one does not, since clients touch their properties on every key press.
    watchWindow(published && !known ? window : quint32{XCB_WINDOW_NONE});

    if (xcb_connection_has_error(connection_)) {
        disconnectFromServer();
        known = false;
        next.reset();
    }
    if (next != active_ || known != known_) {
        active_ = next;
        known_ = known;
        notifyChanged();
    }
}

}  // namespace pellwick

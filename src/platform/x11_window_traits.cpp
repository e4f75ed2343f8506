#include "platform/x11_window_traits.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QVariant>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pellwick::X11WindowTraits {

namespace {

struct Connection {
    xcb_connection_t* connection = nullptr;
    int screen = 0;
};

Connection x11()
{
    if (!qGuiApp)
        return {};
    auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!native || !native->connection())
        return {};
    Connection c;
    c.connection = native->connection();
    // The default screen number, as Xlib would take it from $DISPLAY (":0.1" is screen 1).
    const QByteArray display = qgetenv("DISPLAY");
    const int dot = display.lastIndexOf('.');
    const int colon = display.lastIndexOf(':');
    if (dot > colon && colon >= 0)
        c.screen = std::atoi(display.constData() + dot + 1);
    return c;
}

xcb_screen_t* screenOf(const Connection& c)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c.connection));
    for (int i = 0; it.rem; ++i, xcb_screen_next(&it)) {
        if (i == c.screen)
            return it.data;
    }
    return nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t result = reply->atom;
    std::free(reply);
    return result;
}

bool isMapped(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    if (!reply)
        return false;
    const bool mapped = reply->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(reply);
    return mapped;
}

void sendToRoot(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                std::initializer_list<uint32_t> data)
{
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    int i = 0;
    for (uint32_t value : data)
        event.data.data32[i++] = value;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

}  // namespace

bool available()
{
    return x11().connection != nullptr;
}

bool moveWindow(QWindow* window, QPoint origin)
{
    if (!window || !window->handle() || !window->isTopLevel() || window->devicePixelRatio() != 1.0 || !qGuiApp)
        return false;
    auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = native ? native->connection() : nullptr;
    if (!connection)
        return false;
    const uint32_t values[] = {static_cast<uint32_t>(static_cast<int32_t>(origin.x())),
                               static_cast<uint32_t>(static_cast<int32_t>(origin.y()))};
    xcb_configure_window(connection, static_cast<xcb_window_t>(window->winId()),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(connection);
    return true;
}

namespace {

// The event mask Qt's client had selected on a window whose structure events are held back.
constexpr const char* kSavedMaskProperty = "_pellwick_quiet_event_mask";

}  // namespace

bool quietStructureEvents(QWindow* window)
{
    if (!window || !window->handle() || !window->isTopLevel() || structureEventsQuiet(window))
        return false;
    const Connection c = x11();
    if (!c.connection)
        return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c.connection, xcb_get_window_attributes(c.connection, id), nullptr);
    if (!reply)
        return false;
    const uint32_t mask = reply->your_event_mask;
    std::free(reply);
    if (!(mask & XCB_EVENT_MASK_STRUCTURE_NOTIFY))
        return false;
    const uint32_t quiet = mask & ~uint32_t(XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    xcb_change_window_attributes(c.connection, id, XCB_CW_EVENT_MASK, &quiet);
    xcb_flush(c.connection);
    window->setProperty(kSavedMaskProperty, QVariant::fromValue<quint32>(mask));
    return true;
}

void restoreStructureEvents(QWindow* window)
{
    if (!structureEventsQuiet(window))
        return;
    const uint32_t mask = window->property(kSavedMaskProperty).value<quint32>();
    window->setProperty(kSavedMaskProperty, QVariant());
    const Connection c = x11();
    if (!c.connection || !window->handle())
        return;
    xcb_change_window_attributes(c.connection, static_cast<xcb_window_t>(window->winId()), XCB_CW_EVENT_MASK,
                                 &mask);
    xcb_flush(c.connection);
}

bool structureEventsQuiet(const QWindow* window)
{
    return window && window->property(kSavedMaskProperty).isValid();
}

void makeFloating(QWindow* window)
{
    const Connection c = x11();
    if (!c.connection || !window)
        return;
    xcb_screen_t* screen = screenOf(c);
    if (!screen)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t netWmState = atom(c.connection, "_NET_WM_STATE");
    const xcb_atom_t netWmDesktop = atom(c.connection, "_NET_WM_DESKTOP");
    const std::vector<xcb_atom_t> states = {
        atom(c.connection, "_NET_WM_STATE_ABOVE"),
        atom(c.connection, "_NET_WM_STATE_STICKY"),
        atom(c.connection, "_NET_WM_STATE_SKIP_TASKBAR"),
        atom(c.connection, "_NET_WM_STATE_SKIP_PAGER"),
    };
    constexpr uint32_t allDesktops = 0xFFFFFFFF;

    if (isMapped(c.connection, id)) {
        constexpr uint32_t add = 1;
        constexpr uint32_t sourceApplication = 1;
        for (size_t i = 0; i + 1 < states.size(); i += 2)
            sendToRoot(c.connection, screen->root, id, netWmState, {add, states[i], states[i + 1], sourceApplication});
        sendToRoot(c.connection, screen->root, id, netWmDesktop, {allDesktops, sourceApplication});
    } else {
        // Keep whatever Qt or anyone else put there and add ours (Qt merges likewise on map).
        std::vector<xcb_atom_t> merged;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c.connection, xcb_get_property(c.connection, 0, id, netWmState, XCB_ATOM_ATOM, 0, 1024), nullptr);
        if (reply) {
            if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
                const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
                merged.assign(values, values + xcb_get_property_value_length(reply) / 4);
            }
            std::free(reply);
        }
        for (xcb_atom_t state : states) {
            if (state != XCB_ATOM_NONE && std::find(merged.begin(), merged.end(), state) == merged.end())
                merged.push_back(state);
        }
        xcb_change_property(c.connection, XCB_PROP_MODE_REPLACE, id, netWmState, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(merged.size()), merged.data());
        xcb_change_property(c.connection, XCB_PROP_MODE_REPLACE, id, netWmDesktop, XCB_ATOM_CARDINAL, 32, 1,
                            &allDesktops);
    }
    xcb_flush(c.connection);
}

quint32 compositorOwnerWindow()
{
    const Connection c = x11();
    if (!c.connection)
        return 0;
    // Atoms live as long as the server; ask for this one once per connection.
    static xcb_connection_t* cachedFor = nullptr;
    static xcb_atom_t selection = XCB_ATOM_NONE;
    if (cachedFor != c.connection) {
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(c.screen);
        selection = atom(c.connection, name.constData());
        cachedFor = c.connection;
    }
    if (selection == XCB_ATOM_NONE)
        return 0;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c.connection, xcb_get_selection_owner(c.connection, selection), nullptr);
    if (!reply)
        return 0;
    const quint32 owner = reply->owner;
    std::free(reply);
    return owner;
}

namespace {

// Qt's own connection already asks for XFIXES selection events on the compositing selection
// (it tracks the compositor for itself); this filter sees them before Qt handles them.
class CompositorWatch : public QObject, public QAbstractNativeEventFilter {
public:
    CompositorWatch(QObject* context, quint8 selectionNotify, xcb_atom_t selection, std::function<void()> changed)
        : QObject(context), selectionNotify_(selectionNotify), selection_(selection), changed_(std::move(changed))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~CompositorWatch() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t" || !message)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != selectionNotify_)
            return false;
        // The XFIXES selection-notify event: response type, subtype, sequence, window, owner,
        // then the selection (bytes 12 to 15).
        xcb_atom_t selection = XCB_ATOM_NONE;
        std::memcpy(&selection, reinterpret_cast<const char*>(event) + 12, sizeof selection);
        if (selection == selection_ && changed_)
            changed_();
        return false;  // Qt still needs it
    }

private:
    quint8 selectionNotify_;
    xcb_atom_t selection_;
    std::function<void()> changed_;
};

}  // namespace

void watchCompositor(QObject* context, std::function<void()> changed)
{
    const Connection c = x11();
    if (!c.connection || !context)
        return;
    static constexpr char name[] = "XFIXES";
    xcb_query_extension_reply_t* fixes = xcb_query_extension_reply(
        c.connection, xcb_query_extension(c.connection, sizeof name - 1, name), nullptr);
    const bool present = fixes && fixes->present;
    const quint8 firstEvent = fixes ? fixes->first_event : 0;
    std::free(fixes);
    if (!present)
        return;
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(c.screen);
    const xcb_atom_t cm = atom(c.connection, selection.constData());
    if (cm == XCB_ATOM_NONE)
        return;
    new CompositorWatch(context, firstEvent /* XFixesSelectionNotify is the extension's event 0 */, cm,
                        std::move(changed));
}

std::optional<bool> compositorRunning()
{
    if (!available())
        return std::nullopt;
    return compositorOwnerWindow() != 0;
}

}  // namespace pellwick::X11WindowTraits

// X11 window properties Qt does not set and whether a compositor runs, for her window, the
// floating panel and the tray's pop-up.
#include "platform/x11_window_traits.h"

#include "platform/xcb_calls.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QVariant>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <algorithm>
#include <cmath>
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
    return Xcb::screen(c.connection, c.screen);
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

namespace {

// Adds `names` to the window's _NET_WM_STATE and, when asked, puts it on every desktop: on an
// unmapped window the properties (merged with what is there), which the window manager reads
// when it maps it; on a mapped one through the root window's client messages.
void addStates(QWindow* window, const std::vector<const char*>& names, bool everyDesktop)
{
    const Connection c = x11();
    if (!c.connection || !window)
        return;
    xcb_screen_t* screen = screenOf(c);
    if (!screen)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t netWmState = Xcb::internAtom(c.connection, "_NET_WM_STATE");
    const xcb_atom_t netWmDesktop = Xcb::internAtom(c.connection, "_NET_WM_DESKTOP");
    std::vector<xcb_atom_t> states;
    for (const char* name : names)
        states.push_back(Xcb::internAtom(c.connection, name));
    constexpr uint32_t allDesktops = 0xFFFFFFFF;

    if (isMapped(c.connection, id)) {
        constexpr uint32_t add = 1;
        constexpr uint32_t sourceApplication = 1;
        for (size_t i = 0; i < states.size(); i += 2) {
            xcb_atom_t second = XCB_ATOM_NONE;
            if (i + 1 < states.size())
                second = states[i + 1];
            sendToRoot(c.connection, screen->root, id, netWmState, {add, states[i], second, sourceApplication});
        }
        if (everyDesktop)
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
        if (everyDesktop)
            xcb_change_property(c.connection, XCB_PROP_MODE_REPLACE, id, netWmDesktop, XCB_ATOM_CARDINAL, 32, 1,
                                &allDesktops);
    }
    xcb_flush(c.connection);
}

}  // namespace

void makeFloating(QWindow* window)
{
    addStates(window,
              {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"},
              true);
}

void keepOutOfTaskbar(QWindow* window)
{
    addStates(window, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}, false);
}

namespace {

// The connection for a request about a native top-level window; none off X11 or for a window
// without a native window or inside another.
xcb_connection_t* topLevelConnection(const QWindow* window)
{
    if (!window || !window->handle() || !window->isTopLevel())
        return nullptr;
    return x11().connection;
}

}  // namespace

bool declareFixedSize(QWindow* window)
{
    xcb_connection_t* connection = topLevelConnection(window);
    if (!connection)
        return false;
    const xcb_atom_t motif = Xcb::internAtom(connection, "_MOTIF_WM_HINTS");
    if (motif == XCB_ATOM_NONE)
        return false;
    // The Motif window manager hints: flags, functions, decorations, input mode, status.
    constexpr uint32_t hasFunctions = 1;
    constexpr uint32_t hasDecorations = 2;
    constexpr uint32_t functionMove = 4;
    constexpr uint32_t functionMinimise = 8;
    constexpr uint32_t functionClose = 32;
    constexpr uint32_t decorBorder = 2;
    constexpr uint32_t decorTitle = 8;
    constexpr uint32_t decorMenu = 16;
    constexpr uint32_t decorMinimise = 32;
    const Qt::WindowFlags flags = window->flags();
    const bool minimisable = flags.testFlag(Qt::WindowMinimizeButtonHint);
    const uint32_t hints[5] = {
        hasFunctions | hasDecorations,
        functionMove | functionClose | (minimisable ? functionMinimise : 0),
        decorBorder | decorTitle | (flags.testFlag(Qt::WindowSystemMenuHint) ? decorMenu : 0) |
            (minimisable ? decorMinimise : 0),
        0,
        0,
    };
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), motif, motif,
                        32, 5, hints);
    xcb_flush(connection);
    return true;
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
        selection = Xcb::internAtom(c.connection, name.constData());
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

// XFIXES selection events of one selection on Qt's own connection (Qt asks for those of the
// compositing selection itself); this filter sees them before Qt handles them.
class SelectionWatch : public QObject, public QAbstractNativeEventFilter {
public:
    SelectionWatch(QObject* context, quint8 selectionNotify, xcb_atom_t selection, std::function<void()> changed)
        : QObject(context), selectionNotify_(selectionNotify), selection_(selection), changed_(std::move(changed))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~SelectionWatch() override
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

namespace {

// Calls `changed` on every change of the owner of the selection `name` on the default screen.
// `select`: ask the server for the selection's events on this connection (Qt asks for some
// selections itself, and a second request for those would be harmless but is not needed).
void watchSelection(QObject* context, const QByteArray& name, bool select, std::function<void()> changed)
{
    const Connection c = x11();
    if (!c.connection || !context)
        return;
    static constexpr char extension[] = "XFIXES";
    xcb_query_extension_reply_t* fixes = xcb_query_extension_reply(
        c.connection, xcb_query_extension(c.connection, sizeof extension - 1, extension), nullptr);
    const bool present = fixes && fixes->present;
    const quint8 firstEvent = fixes ? fixes->first_event : 0;
    const quint8 opcode = fixes ? fixes->major_opcode : 0;
    std::free(fixes);
    if (!present)
        return;
    const xcb_atom_t selection = Xcb::internAtom(c.connection, name.constData());
    if (selection == XCB_ATOM_NONE)
        return;
    if (select) {
        xcb_screen_t* screen = screenOf(c);
        if (!screen)
            return;
        // XFixesSelectSelectionInput on the root window: a new owner, the owner's window
        // destroyed, the owner's client gone (the version was agreed by Qt on this connection).
        struct {
            quint8 major;
            quint8 minor;
            quint16 length;
            quint32 window;
            quint32 selection;
            quint32 mask;
        } request{opcode, 2, 0, screen->root, selection, 1 | 2 | 4};
        static_assert(sizeof request == 16);
        xcb_protocol_request_t protocol{};
        protocol.count = 1;
        protocol.opcode = opcode;
        protocol.isvoid = 1;
        iovec parts[3] = {};
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof request;
        xcb_send_request(c.connection, 0, parts + 2, &protocol);
        xcb_flush(c.connection);
    }
    new SelectionWatch(context, firstEvent /* XFixesSelectionNotify is the extension's event 0 */, selection,
                        std::move(changed));
}

}  // namespace

void watchCompositor(QObject* context, std::function<void()> changed)
{
    const Connection c = x11();
    if (!c.connection)
        return;
    watchSelection(context, "_NET_WM_CM_S" + QByteArray::number(c.screen), false, std::move(changed));
}

void watchTray(QObject* context, std::function<void()> changed)
{
    const Connection c = x11();
    if (!c.connection)
        return;
    watchSelection(context, "_NET_SYSTEM_TRAY_S" + QByteArray::number(c.screen), true, std::move(changed));
}

namespace {

// The SHAPE extension's major opcode on the program's connection (0: absent). Asked once: the
// connection lives as long as the program.
quint8 shapeOpcode(xcb_connection_t* connection)
{
    static xcb_connection_t* asked = nullptr;
    static quint8 opcode = 0;
    if (asked == connection)
        return opcode;
    static constexpr char name[] = "SHAPE";
    xcb_query_extension_reply_t* shape =
        xcb_query_extension_reply(connection, xcb_query_extension(connection, sizeof name - 1, name), nullptr);
    opcode = shape && shape->present ? shape->major_opcode : 0;
    std::free(shape);
    asked = connection;
    return opcode;
}

}  // namespace

namespace {

constexpr quint8 shapeKindBounding = 0;
constexpr quint8 shapeKindInput = 2;
constexpr quint8 shapeSet = 0;
constexpr quint8 shapeUnion = 1;
constexpr quint8 shapeIntersect = 2;

// The request's own fields after the opcode byte and the length, which xcb fills in.
struct ShapeHeader {
    quint8 major;
    quint8 minor;
    quint16 length;
    quint8 op;
    quint8 kind;
    quint8 orderingOrPad;
    quint8 pad;
    quint32 window;
    qint16 x;
    qint16 y;
};
static_assert(sizeof(ShapeHeader) == 16);

void sendShapeRequest(xcb_connection_t* connection, quint8 opcode, ShapeHeader header, const void* body, size_t length)
{
    xcb_protocol_request_t request{};
    request.count = 2;
    request.ext = nullptr;
    request.opcode = opcode;
    request.isvoid = 1;
    iovec parts[4] = {};
    parts[2].iov_base = &header;
    parts[2].iov_len = sizeof header;
    parts[3].iov_base = const_cast<void*>(body);
    parts[3].iov_len = length;
    xcb_send_request(connection, 0, parts + 2, &request);
}

// `region` in device pixels of a screen of `ratio`, as the SHAPE extension's rectangles.
std::vector<xcb_rectangle_t> shapeRectangles(const QRegion& region, double ratio)
{
    std::vector<xcb_rectangle_t> rectangles;
    rectangles.reserve(static_cast<size_t>(region.rectCount()));
    for (const QRect& r : region) {
        const auto edge = [ratio](int v) {
            return static_cast<int>(std::clamp(std::round(v * ratio), -32768.0, 32767.0));
        };
        const int left = edge(r.left());
        const int top = edge(r.top());
        const int right = edge(r.left() + r.width());
        const int bottom = edge(r.top() + r.height());
        if (right <= left || bottom <= top)
            continue;
        rectangles.push_back({static_cast<int16_t>(left), static_cast<int16_t>(top),
                              static_cast<uint16_t>(right - left), static_cast<uint16_t>(bottom - top)});
    }
    return rectangles;
}

// Combines `rectangles` into a shape of `target` with `op` (the first request; the rest are
// added): a request longer than the server takes would end the connection, so a region of
// many pieces goes as several.
void sendShapeRectangles(xcb_connection_t* connection, quint8 opcode, xcb_window_t target, quint8 kind, quint8 op,
                         const std::vector<xcb_rectangle_t>& rectangles)
{
    constexpr quint8 shapeRectanglesRequest = 1;
    constexpr quint8 unsorted = 0;
    constexpr size_t mostRectangles = 8000;
    size_t sent = 0;
    do {
        const size_t count = std::min(mostRectangles, rectangles.size() - sent);
        const ShapeHeader header{opcode, shapeRectanglesRequest, 0, sent == 0 ? op : shapeUnion, kind, unsorted, 0, target, 0, 0};
        sendShapeRequest(connection, opcode, header, rectangles.data() + sent, count * sizeof(xcb_rectangle_t));
        sent += count;
    } while (sent < rectangles.size() && op != shapeIntersect);
}

// Gives `target` the whole-window shape of `kind` again (ShapeMask with no pixmap).
void sendWholeShape(xcb_connection_t* connection, quint8 opcode, xcb_window_t target, quint8 kind)
{
    constexpr quint8 shapeMaskRequest = 2;
    const quint32 none = XCB_NONE;
    sendShapeRequest(connection, opcode, ShapeHeader{opcode, shapeMaskRequest, 0, shapeSet, kind, 0, 0, target, 0, 0},
                     &none, sizeof none);
}

// The window a window manager put the top-level window in (its frame), when that frame is
// exactly the window's size with the window at its corner: a frame with no border or title of
// its own. 0 for any other frame, or none.
xcb_window_t tightFrame(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (!tree)
        return 0;
    const xcb_window_t parent = tree->parent == tree->root ? 0 : tree->parent;
    std::free(tree);
    if (parent == 0)
        return 0;
    const xcb_get_geometry_cookie_t own = xcb_get_geometry(connection, window);
    const xcb_get_geometry_cookie_t frame = xcb_get_geometry(connection, parent);
    xcb_get_geometry_reply_t* a = xcb_get_geometry_reply(connection, own, nullptr);
    xcb_get_geometry_reply_t* b = xcb_get_geometry_reply(connection, frame, nullptr);
    const bool tight = a && b && a->x == 0 && a->y == 0 && a->border_width == 0 && a->width == b->width &&
                       a->height == b->height;
    std::free(a);
    std::free(b);
    return tight ? parent : 0;
}

// Gives `frame` the bounding shape `window` has now (ShapeCombine, as a window manager does
// when it hears that its client changed its shape).
void copyBoundingShape(xcb_connection_t* connection, quint8 opcode, xcb_window_t window, xcb_window_t frame)
{
    constexpr quint8 shapeCombine = 3;
    // The header's kind and ordering bytes carry the destination's and the source's kind; the
    // source window follows it.
    const quint32 source = window;
    sendShapeRequest(connection, opcode,
                     ShapeHeader{opcode, shapeCombine, 0, shapeSet, shapeKindBounding, shapeKindBounding, 0, frame, 0, 0},
                     &source, sizeof source);
}

// The connection, the shape extension's opcode and the window to cut: none where the window
// is not a top-level X window or the server has no shape extension.
struct ShapeTarget {
    xcb_connection_t* connection;
    quint8 opcode;
    xcb_window_t id;
};

std::optional<ShapeTarget> shapeTarget(QWindow* window)
{
    xcb_connection_t* connection = topLevelConnection(window);
    if (!connection)
        return std::nullopt;
    const quint8 opcode = shapeOpcode(connection);
    if (opcode == 0)
        return std::nullopt;
    return ShapeTarget{connection, opcode, static_cast<xcb_window_t>(window->winId())};
}

}  // namespace

bool setInputShape(QWindow* window, const std::optional<QRegion>& region)
{
    const std::optional<ShapeTarget> target = shapeTarget(window);
    if (!target)
        return false;
    const auto [connection, opcode, id] = *target;
    if (!region) {
        sendWholeShape(connection, opcode, id, shapeKindInput);
    } else {
        const std::vector<xcb_rectangle_t> rectangles = shapeRectangles(*region, window->devicePixelRatio());
        sendShapeRectangles(connection, opcode, id, shapeKindInput, shapeSet, rectangles);
    }
    xcb_flush(connection);
    return true;
}

bool setBoundingShape(QWindow* window, const std::optional<QRegion>& region)
{
    const std::optional<ShapeTarget> target = shapeTarget(window);
    if (!target)
        return false;
    const auto [connection, opcode, id] = *target;
    // A window manager that framed the window gives its frame the new shape only once it has
    // heard of it; until then the frame's own background (black, as a rule) would show where
    // the window was cut away. A frame that is nothing but the window's own rectangle is cut
    // here at once, in step: first to what both the old and the new cut hold, then the
    // window, then the frame to the window's new cut, so that at no moment does the frame
    // show outside the window. (Asked before anything is sent, so the three go out together.)
    const xcb_window_t frame = tightFrame(connection, id);
    if (!region) {
        sendWholeShape(connection, opcode, id, shapeKindBounding);
    } else {
        const std::vector<xcb_rectangle_t> rectangles = shapeRectangles(*region, window->devicePixelRatio());
        if (frame && rectangles.size() <= 8000)
            sendShapeRectangles(connection, opcode, frame, shapeKindBounding, shapeIntersect, rectangles);
        sendShapeRectangles(connection, opcode, id, shapeKindBounding, shapeSet, rectangles);
    }
    if (frame)
        copyBoundingShape(connection, opcode, id, frame);
    xcb_flush(connection);
    return true;
}

std::optional<bool> compositorRunning()
{
    if (!available())
        return std::nullopt;
    return compositorOwnerWindow() != 0;
}

}  // namespace pellwick::X11WindowTraits

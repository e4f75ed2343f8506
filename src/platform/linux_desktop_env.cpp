// The Linux session's desktop facts (reduced motion, power saver, compositor, window list),
// cached and refreshed asynchronously; for the companion's walks and motions.
#include "platform/linux_desktop_env.h"

#include "platform/xcb_calls.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QVariantMap>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace pellwick {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kInterfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString kAnimationsKey = QStringLiteral("enable-animations");

// The daemon answers under its old name and, from version 0.20, under UPower's.
struct PowerService {
    QString service, path, interface;
};
const PowerService kPowerServices[] = {
    {QStringLiteral("net.hadess.PowerProfiles"), QStringLiteral("/net/hadess/PowerProfiles"),
     QStringLiteral("net.hadess.PowerProfiles")},
    {QStringLiteral("org.freedesktop.UPower.PowerProfiles"), QStringLiteral("/org/freedesktop/UPower/PowerProfiles"),
     QStringLiteral("org.freedesktop.UPower.PowerProfiles")},
};
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// The portal wraps its value in one or two variants depending on its version.
QVariant unwrap(QVariant value)
{
    for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

// enable-animations is a boolean; anything else says nothing about reduced animations.
bool animationsOff(const QVariant& raw)
{
    const QVariant value = unwrap(raw);
    return value.metaType() == QMetaType::fromType<bool>() && !value.toBool();
}

bool isPowerSaver(const QVariant& raw)
{
    const QVariant value = unwrap(raw);
    return value.metaType() == QMetaType::fromType<QString>() && value.toString() == QStringLiteral("power-saver");
}

using Xcb::Reply;

std::vector<quint32> atomsOf(const xcb_get_property_reply_t* reply)
{
    std::vector<quint32> out;
    if (!reply || reply->format != 32)
        return out;
    const int n = xcb_get_property_value_length(reply) / 4;
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
    out.assign(data, data + n);
    return out;
}

}  // namespace

LinuxDesktopEnv::LinuxDesktopEnv(const QDBusConnection& session, const QDBusConnection& system,
                                 const QByteArray& display, QObject* parent)
    : QObject(parent), session_(session), system_(system)
{
    if (session_.isConnected()) {
        session_.connect(kPortalService, kPortalPath, kPortalInterface, QStringLiteral("SettingChanged"), this,
                         SLOT(portalSettingChanged(QDBusMessage)));
        portalWatcher_ = new QDBusServiceWatcher(kPortalService, session_,
                                                 QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(portalWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& newOwner) {
                    if (newOwner.isEmpty())
                        setReduceMotion(false);
                    else
                        readPortal();
                });
    }
    if (system_.isConnected()) {
        QStringList names;
        for (const PowerService& p : kPowerServices) {
            names << p.service;
            system_.connect(p.service, p.path, kPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                            SLOT(powerPropertiesChanged(QDBusMessage)));
        }
        powerWatcher_ = new QDBusServiceWatcher(this);
        powerWatcher_->setConnection(system_);
        powerWatcher_->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
        powerWatcher_->setWatchedServices(names);
        connect(powerWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString& name, const QString&, const QString& newOwner) {
                    for (const PowerService& p : kPowerServices) {
                        if (p.service != name)
                            continue;
                        if (!newOwner.isEmpty()) {
                            readPowerProfile(p.service, p.path, p.interface);
                        } else if (powerService_ == name) {
                            powerService_.clear();
                            setLowPower(false);
                            for (const PowerService& other : kPowerServices)  // the other name may remain
                                if (other.service != name)
                                    readPowerProfile(other.service, other.path, other.interface);
                        }
                    }
                });
    }
    refresh();

    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0)
        hostName_ = QByteArray(host);
    connectDisplay(display);
}

LinuxDesktopEnv::~LinuxDesktopEnv()
{
    disconnectDisplay();
}

LinuxDesktopEnv& LinuxDesktopEnv::shared()
{
    static LinuxDesktopEnv* env = new LinuxDesktopEnv(QDBusConnection::sessionBus(), QDBusConnection::systemBus());
    return *env;
}

void LinuxDesktopEnv::refresh()
{
    readPortal();
    for (const PowerService& p : kPowerServices)
        readPowerProfile(p.service, p.path, p.interface);
}

void LinuxDesktopEnv::readPortal()
{
    if (!session_.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInterface,
                                                       QStringLiteral("Read"));
    call << kInterfaceNamespace << kAnimationsKey;
    auto* watcher = new QDBusPendingCallWatcher(session_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        // No portal, or a portal without the key: animations as usual.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            setReduceMotion(false);
            return;
        }
        setReduceMotion(animationsOff(reply.arguments().constFirst()));
    });
}

void LinuxDesktopEnv::portalSettingChanged(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    if (args.size() < 3 || args[0].toString() != kInterfaceNamespace || args[1].toString() != kAnimationsKey)
        return;
    setReduceMotion(animationsOff(args[2]));
}

void LinuxDesktopEnv::readPowerProfile(const QString& service, const QString& path, const QString& interface)
{
    if (!system_.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, kPropertiesInterface, QStringLiteral("Get"));
    call << interface << QStringLiteral("ActiveProfile");
    auto* watcher = new QDBusPendingCallWatcher(system_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, service] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            if (powerService_ == service) {  // the service that answered before is gone
                powerService_.clear();
                setLowPower(false);
            }
            return;
        }
        powerService_ = service;
        setLowPower(isPowerSaver(reply.arguments().constFirst()));
    });
}

void LinuxDesktopEnv::powerPropertiesChanged(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    if (args.size() < 2)
        return;
    QString interface;
    for (const PowerService& p : kPowerServices)
        if (p.interface == args[0].toString() && p.path == message.path())
            interface = p.interface;
    if (interface.isEmpty())
        return;
    const QVariantMap changed = qdbus_cast<QVariantMap>(args[1]);
    const auto it = changed.constFind(QStringLiteral("ActiveProfile"));
    if (it != changed.constEnd()) {
        setLowPower(isPowerSaver(*it));
        return;
    }
    if (args.size() >= 3 && qdbus_cast<QStringList>(args[2]).contains(QStringLiteral("ActiveProfile"))) {
        for (const PowerService& p : kPowerServices)
            if (p.interface == interface)
                readPowerProfile(p.service, p.path, p.interface);
    }
}

void LinuxDesktopEnv::setReduceMotion(bool on)
{
    if (reduceMotion_ == on)
        return;
    reduceMotion_ = on;
    notifyChanged();
}

void LinuxDesktopEnv::setLowPower(bool on)
{
    if (lowPower_ == on)
        return;
    lowPower_ = on;
    notifyChanged();
}

// ---- X server ----

quint32 LinuxDesktopEnv::atom(const char* name) const
{
    return Xcb::internAtom(connection_, name);
}

void LinuxDesktopEnv::connectDisplay(const QByteArray& display)
{
    connection_ = Xcb::connect(display.isEmpty() ? nullptr : display.constData(), screenNumber_, root_);
    if (!connection_) {
        disconnectDisplay();
        return;
    }
    atoms_.clientListStacking = atom("_NET_CLIENT_LIST_STACKING");
    atoms_.pid = atom("_NET_WM_PID");
    atoms_.windowType = atom("_NET_WM_WINDOW_TYPE");
    atoms_.state = atom("_NET_WM_STATE");
    atoms_.stateHidden = atom("_NET_WM_STATE_HIDDEN");
    atoms_.stateAbove = atom("_NET_WM_STATE_ABOVE");
    atoms_.stateBelow = atom("_NET_WM_STATE_BELOW");
    atoms_.typeDesktop = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    atoms_.typeDock = atom("_NET_WM_WINDOW_TYPE_DOCK");
    atoms_.typeNormal = atom("_NET_WM_WINDOW_TYPE_NORMAL");
    atoms_.typeDialog = atom("_NET_WM_WINDOW_TYPE_DIALOG");
    atoms_.compositor = atom(("_NET_WM_CM_S" + QByteArray::number(screenNumber_)).constData());
}

void LinuxDesktopEnv::disconnectDisplay() const
{
    if (connection_)
        xcb_disconnect(connection_);
    connection_ = nullptr;
    pointerQuery_.reset();
}

bool LinuxDesktopEnv::compositorPresent() const
{
    if (!connection_ || !atoms_.compositor)
        return false;
    Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, atoms_.compositor), nullptr));
    if (xcb_connection_has_error(connection_)) {
        disconnectDisplay();
        return false;
    }
    return reply && reply->owner != XCB_WINDOW_NONE;
}

std::optional<QPoint> LinuxDesktopEnv::pointerPosition(int reuseMs) const
{
    if (!connection_)
        return std::nullopt;
    xcb_query_pointer_cookie_t cookie{};
    const bool reuse = pointerQuery_ && pointerQuerySent_.isValid() && pointerQuerySent_.elapsed() < reuseMs;
    if (reuse) {
        cookie.sequence = *pointerQuery_;
    } else {
        if (pointerQuery_)
            xcb_discard_reply(connection_, *pointerQuery_);
        cookie = xcb_query_pointer(connection_, root_);
    }
    pointerQuery_.reset();
    Reply<xcb_query_pointer_reply_t> reply(xcb_query_pointer_reply(connection_, cookie, nullptr));
    if (xcb_connection_has_error(connection_)) {
        disconnectDisplay();
        return std::nullopt;
    }
    if (reuseMs > 0) {
        pointerQuery_ = xcb_query_pointer(connection_, root_).sequence;
        xcb_flush(connection_);
        pointerQuerySent_.start();
    }
    if (!reply || !reply->same_screen)
        return std::nullopt;
    return QPoint(reply->root_x, reply->root_y);
}

std::vector<ScreenWindow> LinuxDesktopEnv::onScreenWindows() const
{
    std::vector<ScreenWindow> out;
    if (!connection_)
        return out;
    xcb_connection_t* c = connection_;

    // The window manager's list, bottom to top; without a window manager, the root's children.
    std::vector<quint32> windows;
    bool managed = false;
    {
        Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(
            c, xcb_get_property(c, 0, root_, atoms_.clientListStacking, XCB_ATOM_WINDOW, 0, 16384), nullptr));
        if (list && list->format == 32 && list->type == XCB_ATOM_WINDOW) {
            windows = atomsOf(list.get());
            managed = true;
        } else {
            Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root_), nullptr));
            if (tree) {
                const auto* children = xcb_query_tree_children(tree.get());
                windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
            }
        }
    }

    // Every request first, then every reply: one wait for the whole list.
    struct Pending {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t position;
        xcb_get_property_cookie_t pid, type, state, machine;
    };
    std::vector<Pending> pending;
    pending.reserve(windows.size());
    for (quint32 w : windows) {
        pending.push_back({xcb_get_window_attributes(c, w), xcb_get_geometry(c, w),
                           xcb_translate_coordinates(c, w, root_, 0, 0),
                           xcb_get_property(c, 0, w, atoms_.pid, XCB_ATOM_CARDINAL, 0, 1),
                           xcb_get_property(c, 0, w, atoms_.windowType, XCB_ATOM_ATOM, 0, 32),
                           xcb_get_property(c, 0, w, atoms_.state, XCB_ATOM_ATOM, 0, 64),
                           xcb_get_property(c, 0, w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 0, 64)});
    }
    for (size_t i = 0; i < windows.size(); ++i) {
        const Pending& p = pending[i];
        Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, p.attributes, nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, p.geometry, nullptr));
        Reply<xcb_translate_coordinates_reply_t> position(xcb_translate_coordinates_reply(c, p.position, nullptr));
        Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(c, p.pid, nullptr));
        Reply<xcb_get_property_reply_t> type(xcb_get_property_reply(c, p.type, nullptr));
        Reply<xcb_get_property_reply_t> state(xcb_get_property_reply(c, p.state, nullptr));
        Reply<xcb_get_property_reply_t> machine(xcb_get_property_reply(c, p.machine, nullptr));
        // A window destroyed meanwhile answers nothing: it is no longer on screen.
        if (!attributes || !geometry || !position || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const std::vector<quint32> states = atomsOf(state.get());
        auto hasState = [&](quint32 a) { return a && std::find(states.begin(), states.end(), a) != states.end(); };
        if (hasState(atoms_.stateHidden))
            continue;

        std::optional<WindowLayer> layer;
        for (quint32 t : atomsOf(type.get())) {  // the first type understood
            if (t == atoms_.typeDesktop)
                layer = WindowLayer::desktop;
            else if (t == atoms_.typeDock)
                layer = WindowLayer::dock;
            else if (t == atoms_.typeNormal || t == atoms_.typeDialog)
                layer = WindowLayer::normal;
            else if (t != 0)
                layer = WindowLayer::other;
            if (layer)
                break;
        }
        if (!layer)  // no type: a managed top-level is normal; an unmanaged one a menu or tooltip
            layer = managed || !attributes->override_redirect ? WindowLayer::normal : WindowLayer::other;
        if (*layer == WindowLayer::desktop)
            continue;
        if (*layer == WindowLayer::normal && hasState(atoms_.stateAbove))
            layer = WindowLayer::above;
        if (*layer == WindowLayer::normal && hasState(atoms_.stateBelow))
            layer = WindowLayer::other;

        ScreenWindow window;
        window.id = windows[i];
        window.bounds = QRect(position->dst_x, position->dst_y, geometry->width, geometry->height);
        window.layer = layer;
        bool local = true;
        if (machine && machine->format == 8 && xcb_get_property_value_length(machine.get()) > 0) {
            QByteArray name(static_cast<const char*>(xcb_get_property_value(machine.get())),
                            xcb_get_property_value_length(machine.get()));
            while (name.endsWith('\0'))
                name.chop(1);
            local = name == hostName_;
        }
        if (local && pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4) {
            quint32 value = 0;
            std::memcpy(&value, xcb_get_property_value(pid.get()), sizeof value);
            if (value > 0 && value <= 0x7fffffffu)
                window.pid = static_cast<qint64>(value);
        }
        out.push_back(window);
    }
    if (xcb_connection_has_error(c)) {
        disconnectDisplay();
        out.clear();
    }
    return out;
}

}  // namespace pellwick

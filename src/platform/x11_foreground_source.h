// The foreground process on an X11 desktop: the root window's _NET_ACTIVE_WINDOW, and the
// process of that window's client as the X server itself knows it (the X-Resource
// extension), or else the window's _NET_WM_PID. Follows property changes only: nothing
// polls while nothing changes.
//
// It fails closed: when the window in front cannot be tied to a local process (no window
// manager publishing the active window, no pid the server or the window gives, a window of
// another machine), the foreground counts as unknown, not as "nobody".
#pragma once

#include "platform/foreground_source.h"

#include <QByteArray>
#include <QObject>

#include <optional>

class QSocketNotifier;
struct xcb_connection_t;

namespace pellwick {

class X11ForegroundSource : public QObject, public ForegroundSource {
    Q_OBJECT
public:
    struct Options {
        // Ask the X server for the client's pid before trusting _NET_WM_PID. Off only
        // in tests, to stand for a server without the extension.
        bool askServerForClientPid = true;
    };

    // `display` empty: $DISPLAY. Under a Wayland session the X server sees only some of
    // the windows, so the source declares itself unavailable there.
    explicit X11ForegroundSource(const QByteArray& display = {}, QObject* parent = nullptr);
    X11ForegroundSource(const QByteArray& display, Options options, QObject* parent = nullptr);
    ~X11ForegroundSource() override;

    // Whether the process in front is known at this moment.
    bool isAvailable() const override { return connection_ != nullptr && known_; }
    std::optional<qint32> activeProcess() const override { return active_; }

    // Reads the active window again; reports a change.
    void refresh();

    static bool isWaylandSession();

private:
    void disconnectFromServer();
    void drainEvents();
    void watchWindow(quint32 window);
    std::optional<qint32> serverClientPid(quint32 window) const;
    std::optional<qint32> declaredPid(quint32 window) const;

    xcb_connection_t* connection_ = nullptr;
    quint32 root_ = 0;
    quint32 activeWindowAtom_ = 0;
    quint32 pidAtom_ = 0;
    bool clientIds_ = false;  // the server answers X-Resource client-id queries
    QByteArray hostName_;
    QSocketNotifier* events_ = nullptr;
    quint32 watched_ = 0;  // the active window, whose pid properties may arrive late
    bool known_ = false;
    std::optional<qint32> active_;
};

}  // namespace pellwick

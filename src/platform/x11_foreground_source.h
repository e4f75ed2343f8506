// The foreground process on an X11 desktop: the root window's _NET_ACTIVE_WINDOW and that
// window's _NET_WM_PID, refreshed on property changes and by a short poll.
#pragma once

#include "platform/foreground_source.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <optional>

class QSocketNotifier;
struct xcb_connection_t;

namespace pellwick {

class X11ForegroundSource : public QObject, public ForegroundSource {
    Q_OBJECT
public:
    // `display` empty: $DISPLAY. Under a Wayland session the X server sees only some of
    // the windows, so the source declares itself unavailable there.
    explicit X11ForegroundSource(const QByteArray& display = {}, int pollMilliseconds = 1000,
                                 QObject* parent = nullptr);
    ~X11ForegroundSource() override;

    bool isAvailable() const override { return connection_ != nullptr; }
    std::optional<qint32> activeProcess() const override { return active_; }

    // Reads the active window again; reports a change.
    void refresh();

    static bool isWaylandSession();

private:
    void disconnectFromServer();
    void drainEvents();

    xcb_connection_t* connection_ = nullptr;
    quint32 root_ = 0;
    quint32 activeWindowAtom_ = 0;
    quint32 pidAtom_ = 0;
    QByteArray hostName_;
    QSocketNotifier* events_ = nullptr;
    QTimer poll_;
    std::optional<qint32> active_;
};

}  // namespace pellwick

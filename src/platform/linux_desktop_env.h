// The desktop facts of a Linux session: reduced animations from the settings portal
// (org.gnome.desktop.interface enable-animations), power-saver mode from the power profiles
// daemon, and the compositor and window list from the X server.
#pragma once

#include "platform/desktop_env.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>

#include <optional>

class QDBusMessage;
class QDBusServiceWatcher;
struct xcb_connection_t;

namespace pellwick {

class LinuxDesktopEnv : public QObject, public DesktopEnv {
    Q_OBJECT
public:
    // `session` carries the settings portal, `system` the power profiles daemon. `display`
    // empty: $DISPLAY. Both D-Bus answers are asked for at once, without waiting; until they
    // come back (or when nobody answers) both read false.
    LinuxDesktopEnv(const QDBusConnection& session, const QDBusConnection& system,
                    const QByteArray& display = {}, QObject* parent = nullptr);
    ~LinuxDesktopEnv() override;

    // The running program's: the session and system buses and $DISPLAY.
    static LinuxDesktopEnv& shared();

    bool reduceMotion() const override { return reduceMotion_; }
    bool lowPower() const override { return lowPower_; }
    bool compositorPresent() const override;
    std::vector<ScreenWindow> onScreenWindows() const override;

    // The pointer's place on the root window in device pixels, over this object's own
    // connection; none without a display. Each call also sends the next query, so a call
    // within `reuseMs` of the previous one takes that answer without waiting on the server
    // (one step of a walk after another); a later call asks afresh and waits.
    std::optional<QPoint> pointerPosition(int reuseMs = 50) const;

    bool hasDisplay() const { return connection_ != nullptr; }
    // Asks both services again (answers arrive later).
    void refresh();

private slots:
    void portalSettingChanged(const QDBusMessage& message);
    void powerPropertiesChanged(const QDBusMessage& message);

private:
    void readPortal();
    void readPowerProfile(const QString& service, const QString& path, const QString& interface);
    void setReduceMotion(bool on);
    void setLowPower(bool on);
    void connectDisplay(const QByteArray& display);
    void disconnectDisplay() const;
    quint32 atom(const char* name) const;

    QDBusConnection session_;
    QDBusConnection system_;
    QDBusServiceWatcher* portalWatcher_ = nullptr;
    QDBusServiceWatcher* powerWatcher_ = nullptr;
    bool reduceMotion_ = false;
    bool lowPower_ = false;
    // Which power service answered last; the other one's silence does not clear it.
    QString powerService_;

    mutable xcb_connection_t* connection_ = nullptr;
    mutable std::optional<unsigned int> pointerQuery_;  // the sequence of the query sent ahead
    mutable QElapsedTimer pointerQuerySent_;
    quint32 root_ = 0;
    int screenNumber_ = 0;
    QByteArray hostName_;
    struct Atoms {
        quint32 clientListStacking = 0, pid = 0, windowType = 0, state = 0, stateHidden = 0, stateAbove = 0,
                stateBelow = 0, typeDesktop = 0, typeDock = 0, typeNormal = 0, typeDialog = 0, compositor = 0;
    } atoms_;
};

}  // namespace pellwick

// How long the user has left keyboard and mouse alone.
#pragma once

#include <QObject>

#include <chrono>
#include <memory>

namespace pellwick {

class IdleSource {
public:
    virtual ~IdleSource() = default;
    // Seconds since the last keyboard or mouse input; 0 when the session cannot tell.
    // Cheap and never blocking: callers ask on every monitor tick.
    virtual double secondsSinceInput() = 0;
};

// The session's idle time: the XScreenSaver extension on X11, else the session's D-Bus idle
// monitors (GNOME's Mutter idle monitor, then org.freedesktop.ScreenSaver), else 0.
// Each call returns the latest answer and sends the next query without waiting for it, so
// the value is at most one call old.
class SystemIdleSource : public IdleSource {
public:
    SystemIdleSource();
    ~SystemIdleSource() override;
    SystemIdleSource(const SystemIdleSource&) = delete;
    SystemIdleSource& operator=(const SystemIdleSource&) = delete;

    double secondsSinceInput() override;

    static SystemIdleSource& shared();

private:
    struct X11;
    struct Bus;
    std::unique_ptr<X11> x11_;
    std::unique_ptr<Bus> bus_;
    bool triedX11_ = false;
    double cached_ = 0;
};

}  // namespace pellwick

// How long the user has left keyboard and mouse alone.
#pragma once

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

namespace pellwick {

class IdleSource {
public:
    virtual ~IdleSource() = default;
    // Seconds since the last keyboard or mouse input; 0 when the session cannot tell.
    // Cheap and never blocking: callers ask on every monitor tick.
    virtual double secondsSinceInput() = 0;
};

// The session's last answer and when its question was sent, in steady seconds.
struct IdleReading {
    double seconds = 0;
    double askedAt = 0;
    bool known = false;

    // The idle time at `now` can be at most the answer plus the time since it was asked
    // (input since then only makes it shorter). That bound when it stays below `horizon`:
    // then the idle time cannot have reached the horizon and nobody need be asked. None when
    // nothing is known yet or the bound reaches the horizon.
    std::optional<double> below(double horizon, double now) const;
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
    // For a caller that only compares the idle time with `horizon` seconds: while the last
    // answer shows it cannot have reached the horizon, returns that bound (at least the real
    // idle time, and below the horizon) without a query; otherwise as above. Saves the X
    // server a request on every tick while the user is at the machine.
    double secondsSinceInput(double horizon);

    static SystemIdleSource& shared();

private:
    struct X11;
    struct Bus;
    std::unique_ptr<X11> x11_;
    std::unique_ptr<Bus> bus_;
    bool triedX11_ = false;
    IdleReading reading_;
    std::optional<double> lastCallAt_;  // steady seconds
    double callGap_ = 0;
};

}  // namespace pellwick

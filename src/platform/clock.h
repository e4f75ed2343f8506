// Time as the program sees it: wall-clock seconds, uptime and the local time zone.
#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <mutex>
#include <optional>

namespace pellwick {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the Unix epoch (fractional).
    virtual double now() const = 0;
    // Seconds since some fixed point before the program started; never goes backwards.
    virtual double uptime() const = 0;
    virtual QTimeZone timeZone() const = 0;
};

class SystemClock : public Clock {
public:
    double now() const override;
    double uptime() const override;
    // The system's zone, looked up at most once a minute: finding it stats three files and
    // the stores ask for it on every tick. A change of zone shows within a minute.
    QTimeZone timeZone() const override;

    static SystemClock& shared();

private:
    mutable std::mutex zoneLock_;
    mutable QTimeZone zone_;
    mutable std::optional<double> zoneLookedUpAt_;  // uptime()
};

// Converts seconds since the Unix epoch to a date-time in a time zone.
QDateTime dateTimeFromSeconds(double seconds, const QTimeZone& zone);
// The date of dateTimeFromSeconds. The stores ask for today on every tick: the day last
// found (per thread) answers while the moment stays inside it.
QDate localDate(double seconds, const QTimeZone& zone);

}  // namespace pellwick

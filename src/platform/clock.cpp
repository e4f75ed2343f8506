// The system clock (wall time, uptime, time zone), for the monitor, the stores and the
// companion's timers.
#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

namespace pellwick {

namespace {

qint64 epochMilliseconds(double seconds)
{
    const double ms = std::isfinite(seconds) ? std::round(seconds * 1000.0) : 0.0;
    return static_cast<qint64>(std::clamp(ms, -8.0e15, 8.0e15));
}

}  // namespace

QDateTime dateTimeFromSeconds(double seconds, const QTimeZone& zone)
{
    return QDateTime::fromMSecsSinceEpoch(epochMilliseconds(seconds), zone);
}

QDate localDate(double seconds, const QTimeZone& zone)
{
    // The day holding the last moment asked: its first and first-after millisecond.
    struct Day {
        QTimeZone zone;
        qint64 from = 0;
        qint64 to = 0;
        QDate date;
    };
    thread_local std::optional<Day> last;
    const qint64 ms = epochMilliseconds(seconds);
    if (last && ms >= last->from && ms < last->to && last->zone == zone)
        return last->date;
    const QDate date = QDateTime::fromMSecsSinceEpoch(ms, zone).date();
    last.reset();
    if (date.isValid()) {
        const QDateTime from = date.startOfDay(zone);
        const QDateTime to = date.addDays(1).startOfDay(zone);
        // Kept only when the day's bounds are known and hold the moment.
        if (from.isValid() && to.isValid() && from.toMSecsSinceEpoch() <= ms && ms < to.toMSecsSinceEpoch())
            last = Day{zone, from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch(), date};
    }
    return date;
}

double SystemClock::now() const
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double SystemClock::uptime() const
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

QTimeZone SystemClock::timeZone() const
{
    constexpr double lookupSeconds = 60;
    const double at = uptime();
    std::lock_guard guard(zoneLock_);
    if (!zoneLookedUpAt_ || !(at - *zoneLookedUpAt_ < lookupSeconds)) {
        zone_ = QTimeZone::systemTimeZone();
        zoneLookedUpAt_ = at;
    }
    return zone_;
}

SystemClock& SystemClock::shared()
{
    static SystemClock clock;
    return clock;
}

}  // namespace pellwick

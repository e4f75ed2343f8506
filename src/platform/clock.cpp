#include "platform/clock.h"

#include <chrono>
#include <cmath>

namespace pellwick {

QDateTime dateTimeFromSeconds(double seconds, const QTimeZone& zone)
{
    double ms = std::isfinite(seconds) ? std::round(seconds * 1000.0) : 0.0;
    ms = std::clamp(ms, -8.0e15, 8.0e15);
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), zone);
}

QDateTime Clock::nowDateTime() const
{
    return dateTimeFromSeconds(now(), timeZone());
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

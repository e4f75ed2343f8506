// Moments and progress that growth tests prepare: a local wall-clock time in a chosen zone,
// and the total experience at which a level starts.
#pragma once

#include "growth/growth_rules.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdint>

namespace pellwick::testing {

// Seconds since the Unix epoch of a local wall-clock time, e.g. "2024-03-10T12:00:00".
inline double localTime(const QTimeZone& zone, const char* iso)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    t.setTimeZone(zone);
    return static_cast<double>(t.toMSecsSinceEpoch()) / 1000.0;
}

// Total experience at the start of a level.
inline std::int64_t xpAtLevel(int level)
{
    std::int64_t total = 0;
    for (int l = 1; l < level; ++l)
        total += GrowthRules::xpForNextLevel(l);
    return total;
}

}  // namespace pellwick::testing

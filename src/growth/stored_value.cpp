// Exact integers, saturating counters and kept unreadable values in the user defaults, for the
// growth folder's stores.
#include "growth/stored_value.h"

#include "platform/key_value_store.h"

#include <cmath>
#include <limits>

namespace pellwick::StoredValue {

std::optional<std::int64_t> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const QVariant v = value.toVariant();
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return v.toLongLong();
    const double d = value.toDouble();
    // Beyond 2^53 a double no longer tells neighbouring integers apart.
    constexpr double exactLimit = 9007199254740992.0;
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > exactLimit)
        return std::nullopt;
    return static_cast<std::int64_t>(d);
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t out = 0;
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return out;
}

std::int64_t saturatingSubtract(std::int64_t a, std::int64_t b)
{
    std::int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out))
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return out;
}

std::int64_t truncated(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (value < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

QString keepUnreadable(KeyValueStore& defaults, const QString& key, const QVariant& value)
{
    const QString base = key + QStringLiteral(".unreadable");
    for (int n = 1;; ++n) {
        const QString side = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        const QVariant existing = defaults.value(side);
        if (!existing.isValid()) {
            defaults.setValue(side, value);
            return side;
        }
        if (existing == value)
            return side;
    }
}

}  // namespace pellwick::StoredValue

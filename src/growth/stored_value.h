// Helpers for progression state kept as JSON in the user defaults: exact integers,
// saturating counters, and keeping a value we cannot read before defaults replace it.
#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace pellwick {

class KeyValueStore;

namespace StoredValue {

// A JSON number that is a whole number within the signed 64-bit range; nothing for
// fractions, other kinds and numbers JSON does not hold exactly at that size.
std::optional<std::int64_t> integer(const QJsonValue& value);

// Adds without wrapping: the result stops at the 64-bit limits.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b);
std::int64_t saturatingSubtract(std::int64_t a, std::int64_t b);

// A double turned into an integer: NaN gives 0, values beyond the 64-bit range stop at
// its limits, fractions are truncated toward zero.
std::int64_t truncated(double value);

// Copies an unreadable value from `key` to a side key ("<key>.unreadable", or
// "<key>.unreadable-2" and on when an earlier different value sits there) so that
// nothing the user had is lost when the defaults are saved over it. Returns the side key.
QString keepUnreadable(KeyValueStore& defaults, const QString& key, const QVariant& value);

}  // namespace StoredValue
}  // namespace pellwick

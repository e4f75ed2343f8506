// The user defaults as typed named values, and the in-memory store; for every store that keeps
// something.
#include "platform/key_value_store.h"

#include <cmath>

namespace pellwick {

void KeyValueStore::setValueLazily(const QString& key, std::function<QVariant()> produce)
{
    if (!produce)
        return;
    if (const QVariant value = produce(); value.isValid())
        setValueLater(key, value);
}

bool KeyValueStore::isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

std::optional<qint64> KeyValueStore::asInteger(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::UInt:
        return static_cast<qint64>(v.toUInt());
    case QMetaType::ULongLong: {
        const quint64 u = v.toULongLong();
        if (u > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(u);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // Only whole numbers well inside the 64-bit range convert.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> KeyValueStore::number(const QString& key) const
{
    const QVariant v = value(key);
    if (!isNumber(v))
        return std::nullopt;
    return v.toDouble();
}

std::optional<qint64> KeyValueStore::integer(const QString& key) const
{
    return asInteger(value(key));
}

std::optional<bool> KeyValueStore::boolean(const QString& key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::Bool)
        return std::nullopt;
    return v.toBool();
}

std::optional<QString> KeyValueStore::text(const QString& key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<QVariantList> KeyValueStore::array(const QString& key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    return v.toList();
}

std::optional<QVariantMap> KeyValueStore::dictionary(const QString& key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return v.toMap();
}

std::optional<QByteArray> KeyValueStore::data(const QString& key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v.toByteArray();
}

QVariant MemoryKeyValueStore::value(const QString& key) const
{
    const auto it = values_.find(key);
    return it == values_.end() ? QVariant() : it->second;
}

void MemoryKeyValueStore::setValue(const QString& key, const QVariant& value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    values_[key] = value;
}

void MemoryKeyValueStore::remove(const QString& key)
{
    values_.erase(key);
}

QStringList MemoryKeyValueStore::keys() const
{
    QStringList out;
    for (const auto& [k, v] : values_)
        out.append(k);
    return out;
}

namespace {
KeyValueStore* g_standard = nullptr;
}

KeyValueStore& standardDefaults()
{
    if (!g_standard) {
        static MemoryKeyValueStore fallback;
        return fallback;
    }
    return *g_standard;
}

void installStandardDefaults(KeyValueStore* store)
{
    g_standard = store;
}

}  // namespace pellwick

#include "platform/json_file_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <utility>

namespace pellwick {

// Format: {"format": 1, "values": {key: encoded}}. Booleans, numbers, texts and arrays are
// plain JSON; a dictionary is {"dict": {...}} and data {"data": "<base64>"}, so every JSON
// object below "values" is a tagged wrapper and no kind is ever ambiguous. Whole numbers
// within 2^53 come back as integers.
namespace {

constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53

QJsonValue encodeValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // JSON has no NaN or infinity: such a number is not stored at all.
        if (!std::isfinite(d))
            return QJsonValue(QJsonValue::Undefined);
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            return QJsonValue(v.toLongLong());
        return d;
    }
    case QMetaType::QString:
        return v.toString();
    case QMetaType::QByteArray:
        return QJsonObject{{QStringLiteral("data"), QString::fromLatin1(v.toByteArray().toBase64())}};
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray a;
        for (const QVariant& item : v.toList()) {
            const QJsonValue e = encodeValue(item);
            if (e.isUndefined())
                return QJsonValue(QJsonValue::Undefined);
            a.append(e);
        }
        return a;
    }
    case QMetaType::QVariantMap: {
        QJsonObject o;
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it) {
            const QJsonValue e = encodeValue(it.value());
            if (e.isUndefined())
                return QJsonValue(QJsonValue::Undefined);
            o.insert(it.key(), e);
        }
        return QJsonObject{{QStringLiteral("dict"), o}};
    }
    default:
        return QJsonValue(QJsonValue::Undefined);
    }
}

std::optional<QVariant> decodeValue(const QJsonValue& j)
{
    switch (j.type()) {
    case QJsonValue::Bool:
        return QVariant(j.toBool());
    case QJsonValue::Double: {
        const double d = j.toDouble();
        if (d == std::trunc(d) && std::fabs(d) <= kExactIntegerLimit)
            return QVariant(static_cast<qint64>(d));
        return QVariant(d);
    }
    case QJsonValue::String:
        return QVariant(j.toString());
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue& e : j.toArray()) {
            auto v = decodeValue(e);
            if (!v)
                return std::nullopt;
            list.append(*v);
        }
        return QVariant(list);
    }
    case QJsonValue::Object: {
        const QJsonObject o = j.toObject();
        if (o.size() != 1)
            return std::nullopt;
        if (o.contains(QLatin1String("data"))) {
            const QJsonValue b = o.value(QLatin1String("data"));
            if (!b.isString())
                return std::nullopt;
            auto result = QByteArray::fromBase64Encoding(b.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!result)
                return std::nullopt;
            return QVariant(*result);
        }
        if (o.contains(QLatin1String("dict"))) {
            const QJsonValue d = o.value(QLatin1String("dict"));
            if (!d.isObject())
                return std::nullopt;
            QVariantMap map;
            const QJsonObject inner = d.toObject();
            for (auto it = inner.begin(); it != inner.end(); ++it) {
                auto v = decodeValue(it.value());
                if (!v)
                    return std::nullopt;
                map.insert(it.key(), *v);
            }
            return QVariant(map);
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

}  // namespace

QByteArray JsonFileStore::encode(const std::map<QString, QVariant>& values)
{
    QJsonObject encoded;
    for (const auto& [key, value] : values) {
        const QJsonValue e = encodeValue(value);
        if (!e.isUndefined())
            encoded.insert(key, e);
    }
    QJsonObject root{{QStringLiteral("format"), 1}, {QStringLiteral("values"), encoded}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<std::map<QString, QVariant>> JsonFileStore::decode(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    if (root.value(QLatin1String("format")).toInt(-1) != 1 || !root.value(QLatin1String("values")).isObject())
        return std::nullopt;
    std::map<QString, QVariant> out;
    const QJsonObject values = root.value(QLatin1String("values")).toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        auto v = decodeValue(it.value());
        if (!v)
            return std::nullopt;
        out.emplace(it.key(), *v);
    }
    return out;
}

QString JsonFileStore::defaultPath()
{
    QString base = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(base).filePath(QStringLiteral("pellwick/defaults.json"));
}

JsonFileStore::JsonFileStore(QString filePath, int laterMilliseconds) : path_(std::move(filePath))
{
    later_.setSingleShot(true);
    later_.setInterval(std::max(laterMilliseconds, 0));
    later_.callOnTimeout([this] { flush(); });

    QFile file(path_);
    if (!file.exists())
        return;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        file.close();
        if (auto decoded = decode(bytes)) {
            values_ = std::move(*decoded);
            return;
        }
    }
    // Keep the unreadable file so nothing the user had is lost, then start empty.
    for (int n = 1; n < 1000; ++n) {
        const QString aside = path_ + QStringLiteral(".unreadable-") + QString::number(n);
        if (!QFileInfo::exists(aside)) {
            if (QFile::rename(path_, aside))
                setAside_ = aside;
            break;
        }
    }
}

QVariant JsonFileStore::value(const QString& key) const
{
    if (const auto produced = producers_.find(key); produced != producers_.end()) {
        if (QVariant value = produced->second(); value.isValid())
            return value;
    }
    const auto it = values_.find(key);
    return it == values_.end() ? QVariant() : it->second;
}

JsonFileStore::~JsonFileStore()
{
    flush();
}

bool JsonFileStore::assign(const QString& key, const QVariant& value)
{
    const QVariant stored =
        value.typeId() == QMetaType::QStringList ? QVariant(QVariantList(value.toList())) : value;
    const auto it = values_.find(key);
    if (it != values_.end() && it->second.typeId() == stored.typeId() && it->second == stored)
        return false;
    values_[key] = stored;
    return true;
}

void JsonFileStore::setValue(const QString& key, const QVariant& value)
{
    producers_.erase(key);
    if (!value.isValid()) {
        remove(key);
        return;
    }
    // Settings are written back whole: a value that did not change costs no write.
    if (assign(key, value))
        save();
}

void JsonFileStore::setValueLater(const QString& key, const QVariant& value)
{
    producers_.erase(key);
    if (!value.isValid()) {
        remove(key);
        return;
    }
    if (!assign(key, value))
        return;
    pending_ = true;
    if (!later_.isActive())
        later_.start();  // a minute from the first unwritten change, not from the last
}

void JsonFileStore::setValueLazily(const QString& key, std::function<QVariant()> produce)
{
    if (!produce)
        return;
    producers_[key] = std::move(produce);
    if (!later_.isActive())
        later_.start();
}

bool JsonFileStore::settle()
{
    bool changed = false;
    for (const auto& [key, produce] : std::exchange(producers_, {})) {
        const QVariant value = produce();
        changed = (value.isValid() && assign(key, value)) || changed;
    }
    return changed;
}

void JsonFileStore::flush()
{
    // A counter that came back to its written value costs no write.
    if (settle() || pending_)
        save();
    else
        later_.stop();
}

void JsonFileStore::remove(const QString& key)
{
    producers_.erase(key);
    if (values_.erase(key) > 0)
        save();
}

QStringList JsonFileStore::keys() const
{
    QStringList out;
    for (const auto& [k, v] : values_)
        out.append(k);
    for (const auto& [k, produce] : producers_) {
        if (!values_.count(k) && produce().isValid())
            out.append(k);
    }
    return out;
}

void JsonFileStore::save()
{
    // Everything pending goes with this write.
    settle();
    pending_ = false;
    later_.stop();
    ++writes_;
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return;
    const QByteArray bytes = encode(values_);
    // On a full disk the buffered bytes fail only when they are flushed, and commit() would
    // still rename the short (even empty) file over the earlier one: every step is checked,
    // and the earlier file stays unless the whole new one was written.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

}  // namespace pellwick

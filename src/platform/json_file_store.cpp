// The real user defaults: one JSON file written atomically, counters at most once a minute;
// built by main.cpp.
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
#include <cerrno>
#include <cmath>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellwick {

// Format: {"format": 1, "values": {key: encoded}}. Booleans, numbers, texts and arrays are
// plain JSON; a dictionary is {"dict": {...}} and data {"data": "<base64>"}, so every JSON
// object below "values" is a tagged wrapper and no kind is ever ambiguous. Whole numbers
// within 2^53 come back as integers.
namespace {

constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53

enum class FileState { missing, unusable, read };

// The settings file's bytes. Only a regular file of at most `limit` bytes is read: the
// open does not block (a named pipe would wait for a writer for ever) and the kind is
// checked on the open descriptor, so a link to a device or a pipe is refused as well.
FileState readSettingsFile(const QString& path, qint64 limit, QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == ENOENT ? FileState::missing : FileState::unusable;
    struct stat st {};
    FileState state = FileState::unusable;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= limit) {
        // The size may grow while it is read: no more than the limit is ever taken.
        bytes.resize(static_cast<qsizetype>(std::max<qint64>(st.st_size, 0) + 1));
        qint64 got = 0;
        for (;;) {
            if (got == bytes.size()) {
                if (got > limit)
                    break;
                bytes.resize(static_cast<qsizetype>(std::min<qint64>(got * 2, limit + 1)));
            }
            const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            if (n == 0) {
                state = FileState::read;
                break;
            }
            got += n;
        }
        bytes.resize(static_cast<qsizetype>(std::min(got, limit)));
        if (got > limit)
            state = FileState::unusable;
    }
    ::close(fd);
    if (state != FileState::read)
        bytes.clear();
    return state;
}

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

    load();
}

void JsonFileStore::load()
{
    QByteArray bytes;
    switch (readSettingsFile(path_, maximumFileSize, bytes)) {
    case FileState::missing:
        return;
    case FileState::read:
        if (auto decoded = decode(bytes)) {
            values_ = std::move(*decoded);
            return;
        }
        break;
    case FileState::unusable:
        break;
    }
    // Keep the unreadable file so nothing the user had is lost, then start empty.
    setAside();
}

void JsonFileStore::setAside()
{
    const auto asidePath = [this](int n) { return path_ + QStringLiteral(".unreadable-") + QString::number(n); };
    QString target;
    // Where every place is taken the oldest kept file makes room for this newer one.
    std::optional<qint64> oldest;
    for (int n = 1; n <= maximumSetAside; ++n) {
        struct stat st {};
        if (::lstat(QFile::encodeName(asidePath(n)).constData(), &st) != 0) {
            target = asidePath(n);
            break;
        }
        const qint64 modified = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        if (!oldest || modified < *oldest) {
            oldest = modified;
            target = asidePath(n);
        }
    }
    // rename(2) moves a link or a pipe itself, never what it points to, and replaces the
    // oldest kept file in one step.
    if (!target.isEmpty() &&
        ::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target).constData()) == 0)
        setAside_ = target;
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
        saveUnlessBatched();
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
        saveUnlessBatched();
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

JsonFileStore::WriteBatch::WriteBatch(JsonFileStore& store) : store_(store)
{
    ++store_.batches_;
}

JsonFileStore::WriteBatch::~WriteBatch()
{
    if (--store_.batches_ == 0 && store_.pending_)
        store_.save();
}

void JsonFileStore::saveUnlessBatched()
{
    if (batches_ > 0)
        pending_ = true;
    else
        save();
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

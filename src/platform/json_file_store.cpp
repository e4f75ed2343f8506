// The real user defaults: one JSON file written atomically, counters at most once a minute,
// failed writes tried again and told; built by main.cpp.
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
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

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

// The whole file around its values, as QJsonDocument indents it: the values' parts go
// between the head and the tail, one after the other with ",\n" between them.
constexpr std::string_view kFileHead = "{\n    \"format\": 1,\n    \"values\": {\n";
constexpr std::string_view kFileTail = "\n    }\n}\n";

// One value's part of the file: its lines inside "values", indented as an encoding of the
// whole file indents them, without the comma that parts it from the next. Empty when the
// file cannot hold the value.
QByteArray encodeEntry(const QString& key, const QVariant& value)
{
    const QJsonValue encoded = encodeValue(value);
    if (encoded.isUndefined())
        return {};
    // Encoded one level deeper than it stands, inside an object of its own, so it comes out
    // at the indentation it has in the file.
    constexpr std::string_view head = "{\n    \"values\": {\n";
    constexpr std::string_view tail = "\n    }\n}\n";
    const QByteArray wrapped =
        QJsonDocument(QJsonObject{{QStringLiteral("values"), QJsonObject{{key, encoded}}}}).toJson(QJsonDocument::Indented);
    const auto headSize = static_cast<qsizetype>(head.size());
    return wrapped.mid(headSize, wrapped.size() - headSize - static_cast<qsizetype>(tail.size()));
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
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
    // Keep the unreadable file so nothing the user had is lost, then start empty. Where it
    // cannot be moved, it stays where it is and nothing is written over it.
    QString why;
    if (setAside(why))
        return;
    keepingUnreadable_ = true;
    failing_ = true;
    failure_ = SaveFailure{SaveProblem::unreadableKept, why};
    std::fprintf(stderr,
                 "pellwick: the settings file %s cannot be read and could not be moved aside (%s); running on the "
                 "default settings, and no change is saved\n",
                 QFile::encodeName(path_).constData(), why.toLocal8Bit().constData());
    std::fflush(stderr);
}

bool JsonFileStore::setAside(QString& why)
{
    const QByteArray source = QFile::encodeName(path_);
    const auto asidePath = [this](int n) {
        return QFile::encodeName(path_ + QStringLiteral(".unreadable-") + QString::number(n));
    };
    // rename(2) moves a link or a pipe itself, never what it points to, and replaces a kept
    // file in one step. A place that cannot take this file (a folder set aside earlier, which
    // a file cannot replace) leaves it to the next.
    int error = 0;
    const auto moveTo = [&](const QByteArray& target) {
        if (::rename(source.constData(), target.constData()) == 0) {
            setAside_ = QFile::decodeName(target);
            return true;
        }
        error = errno;
        return false;
    };
    // A free place first; where every place is taken, the oldest kept file makes room for
    // this newer one.
    std::vector<std::pair<qint64, int>> taken;
    for (int n = 1; n <= maximumSetAside; ++n) {
        const QByteArray target = asidePath(n);
        struct stat st {};
        if (::lstat(target.constData(), &st) != 0) {
            if (moveTo(target))
                return true;
            continue;
        }
        taken.emplace_back(qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, n);
    }
    std::sort(taken.begin(), taken.end());
    for (const auto& [modified, n] : taken) {
        if (moveTo(asidePath(n)))
            return true;
    }
    // Gone meanwhile: there is nothing left to keep.
    struct stat st {};
    if (::lstat(source.constData(), &st) != 0 && errno == ENOENT)
        return true;
    why = systemError(error);
    return false;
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
    encoded_.erase(key);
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
    encoded_.erase(key);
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

void JsonFileStore::setSaveFailureHandler(std::function<void(const SaveFailure&)> handler)
{
    failureHandler_ = std::move(handler);
    if (failing_ && !failureTold_ && failureHandler_ && failure_) {
        failureTold_ = true;
        failureHandler_(*failure_);
    }
}

void JsonFileStore::save()
{
    // Everything pending goes with this write.
    settle();
    later_.stop();
    if (const std::optional<SaveFailure> failure = write()) {
        // Kept for the next change, the next try and the end.
        pending_ = true;
        failed(*failure);
        // Only the disk or the folder can come right by themselves.
        if (failure->problem == SaveProblem::cannotWrite)
            later_.start();
        return;
    }
    pending_ = false;
    ++writes_;
    failing_ = false;
    failureTold_ = false;
    failure_.reset();
}

void JsonFileStore::failed(const SaveFailure& failure)
{
    if (!failing_) {
        failing_ = true;
        failureTold_ = false;
        failure_ = failure;
        const QByteArray file = QFile::encodeName(path_);
        if (failure.problem == SaveProblem::tooLarge)
            std::fprintf(stderr,
                         "pellwick: settings not saved: %s would grow past %lld bytes and could not be read again; "
                         "the earlier file stays\n",
                         file.constData(), static_cast<long long>(maximumFileSize));
        else
            std::fprintf(stderr, "pellwick: settings not saved to %s (%s); trying again later\n", file.constData(),
                         failure.detail.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    if (!failureTold_ && failureHandler_) {
        failureTold_ = true;
        failureHandler_(*failure_);
    }
}

std::optional<JsonFileStore::SaveFailure> JsonFileStore::write()
{
    if (keepingUnreadable_)
        return SaveFailure{SaveProblem::unreadableKept, failure_ ? failure_->detail : QString()};

    // The parts in the order the format's object keeps its keys; a value that changed since
    // the last write is encoded again, the others as they were.
    QJsonObject order;
    for (const auto& [key, value] : values_) {
        auto part = encoded_.find(key);
        if (part == encoded_.end())
            part = encoded_.emplace(key, encodeEntry(key, value)).first;
        if (!part->second.isEmpty())
            order.insert(key, true);
    }
    std::vector<const QByteArray*> parts;
    parts.reserve(static_cast<size_t>(order.size()));
    qint64 size = static_cast<qint64>(kFileHead.size() + kFileTail.size());
    for (auto it = order.begin(); it != order.end(); ++it) {
        const QByteArray& part = encoded_.at(it.key());
        parts.push_back(&part);
        size += part.size() + (parts.size() > 1 ? 2 : 0);
    }
    const QByteArray empty = parts.empty() ? encode({}) : QByteArray();
    if (parts.empty())
        size = empty.size();
    // A file the store would refuse to read at the next start is not written.
    if (size > maximumFileSize)
        return SaveFailure{SaveProblem::tooLarge, {}};

    const QString folder = QFileInfo(path_).absolutePath();
    QDir().mkpath(folder);
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) {
        // The system's words for a folder that takes no file (read-only, not there); Qt's
        // own for the rest.
        if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK, AT_EACCESS) != 0)
            return SaveFailure{SaveProblem::cannotWrite, systemError(errno)};
        return SaveFailure{SaveProblem::cannotWrite, file.errorString()};
    }
    const auto put = [&file](const char* data, qint64 length) { return file.write(data, length) == length; };
    bool written = true;
    if (parts.empty()) {
        written = put(empty.constData(), empty.size());
    } else {
        written = put(kFileHead.data(), static_cast<qint64>(kFileHead.size()));
        for (size_t i = 0; written && i < parts.size(); ++i)
            written = (i == 0 || put(",\n", 2)) && put(parts[i]->constData(), parts[i]->size());
        written = written && put(kFileTail.data(), static_cast<qint64>(kFileTail.size()));
    }
    // On a full disk the buffered bytes fail only when they are flushed, and commit() would
    // still rename the short (even empty) file over the earlier one: every step is checked,
    // and the earlier file stays unless the whole new one was written.
    if (!written || !file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return SaveFailure{SaveProblem::cannotWrite, why};
    }
    if (!file.commit())
        return SaveFailure{SaveProblem::cannotWrite, file.errorString()};
    return std::nullopt;
}

}  // namespace pellwick

// One auto-close rule (threshold and times) and its stored form, for the settings store, the
// monitor and the rules page.
#include "core/auto_termination_rule.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <charconv>
#include <cmath>

namespace pellwick {

namespace {

// The UUID's standard 36-character form: hex groups of 8-4-4-4-12 joined by hyphens.
bool isUuidText(const QString& s)
{
    if (s.size() != 36)
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != QLatin1Char('-'))
                return false;
        } else if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                     (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                     (c >= QLatin1Char('A') && c <= QLatin1Char('F')))) {
            return false;
        }
    }
    return true;
}

std::optional<QByteArray> jsonNumber(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v + 0.0);
    if (ec != std::errc())
        return std::nullopt;
    return QByteArray(buffer, static_cast<qsizetype>(end - buffer));
}

QByteArray jsonString(const QString& s)
{
    // Let Qt escape the text, then take it out of its one-element array.
    const QByteArray wrapped = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

std::optional<double> finiteNumber(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

size_t hashNumber(double v)
{
    return ::qHash(v == 0.0 ? 0.0 : v, 0);
}

}  // namespace

AutoTerminationRule::AutoTerminationRule(QUuid id_, QString executableIdentity_, QString displayName_,
                                         double cpuThreshold_, double requiredDuration_,
                                         double requiredBackgroundDuration_, bool isEnabled_)
    : id(id_)
    , executableIdentity(std::move(executableIdentity_))
    , displayName(std::move(displayName_))
    , cpuThreshold(cpuThreshold_)
    , requiredDuration(requiredDuration_)
    , requiredBackgroundDuration(requiredBackgroundDuration_)
    , isEnabled(isEnabled_)
{
}

AutoTerminationRule::AutoTerminationRule(QString executableIdentity_, QString displayName_, double cpuThreshold_,
                                         double requiredDuration_, double requiredBackgroundDuration_,
                                         bool isEnabled_)
    : AutoTerminationRule(QUuid::createUuid(), std::move(executableIdentity_), std::move(displayName_),
                          cpuThreshold_, requiredDuration_, requiredBackgroundDuration_, isEnabled_)
{
}

bool AutoTerminationRule::matches(const ProcessSample& sample) const
{
    return sample.identity() == executableIdentity;
}

std::optional<QByteArray> AutoTerminationRule::toJson() const
{
    const auto cpu = jsonNumber(cpuThreshold);
    const auto duration = jsonNumber(requiredDuration);
    const auto background = jsonNumber(requiredBackgroundDuration);
    if (!cpu || !duration || !background)
        return std::nullopt;
    QByteArray out;
    out += "{\"id\":";
    out += jsonString(id.toString(QUuid::WithoutBraces).toUpper());
    out += ",\"executableIdentity\":";
    out += jsonString(executableIdentity);
    out += ",\"displayName\":";
    out += jsonString(displayName);
    out += ",\"cpuThreshold\":";
    out += *cpu;
    out += ",\"requiredDuration\":";
    out += *duration;
    out += ",\"requiredBackgroundDuration\":";
    out += *background;
    out += ",\"isEnabled\":";
    out += isEnabled ? "true" : "false";
    out += '}';
    return out;
}

std::optional<AutoTerminationRule> AutoTerminationRule::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue idValue = o.value(QLatin1String("id"));
    const QJsonValue identity = o.value(QLatin1String("executableIdentity"));
    const QJsonValue name = o.value(QLatin1String("displayName"));
    const QJsonValue enabled = o.value(QLatin1String("isEnabled"));
    if (!idValue.isString() || !identity.isString() || !name.isString() || !enabled.isBool())
        return std::nullopt;
    const QString idText = idValue.toString();
    if (!isUuidText(idText))
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(idText);
    const auto cpu = finiteNumber(o, "cpuThreshold");
    const auto duration = finiteNumber(o, "requiredDuration");
    const auto background = finiteNumber(o, "requiredBackgroundDuration");
    if (!cpu || !duration || !background)
        return std::nullopt;
    return AutoTerminationRule(uuid, identity.toString(), name.toString(), *cpu, *duration, *background,
                               enabled.toBool());
}

std::optional<QByteArray> AutoTerminationRule::encodeList(const QList<AutoTerminationRule>& rules)
{
    QByteArray out = "[";
    bool first = true;
    for (const AutoTerminationRule& rule : rules) {
        const auto encoded = rule.toJson();
        if (!encoded)
            return std::nullopt;
        if (!first)
            out += ',';
        out += *encoded;
        first = false;
    }
    out += ']';
    return out;
}

std::optional<QList<AutoTerminationRule>> AutoTerminationRule::decodeList(const QByteArray& data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<AutoTerminationRule> rules;
    const QJsonArray array = document.array();
    rules.reserve(array.size());
    for (const QJsonValue& element : array) {
        auto rule = fromJson(element);
        if (!rule)
            return std::nullopt;
        rules.append(std::move(*rule));
    }
    return rules;
}

size_t qHash(const AutoTerminationRule& r, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, r.id);
    seed = combine(seed, r.executableIdentity);
    seed = combine(seed, r.displayName);
    seed = combine(seed, hashNumber(r.cpuThreshold));
    seed = combine(seed, hashNumber(r.requiredDuration));
    seed = combine(seed, hashNumber(r.requiredBackgroundDuration));
    seed = combine(seed, r.isEnabled);
    return seed;
}

}  // namespace pellwick

// The companion's stored progression and its JSON form, for the growth store and the growth
// page.
#include "growth/growth_state.h"

#include "core/json_object.h"
#include "growth/stored_value.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace pellwick {

std::int64_t GrowthState::xp(MuseCharacter character) const
{
    const auto it = xpByCharacter.find(MuseCharacters::rawValue(character));
    if (it == xpByCharacter.end())
        return 0;
    return std::max<std::int64_t>(it->second, 0);
}

std::int64_t GrowthState::weeklyCount(WeeklyMission mission) const
{
    const auto it = weeklyCounts.find(WeeklyMissions::rawValue(mission));
    const std::int64_t count = it == weeklyCounts.end() ? 0 : it->second;
    return std::min<std::int64_t>(count, WeeklyMissions::target(mission));
}

namespace {

QJsonObject encodeCounts(const std::map<QString, std::int64_t>& counts)
{
    QJsonObject out;
    for (const auto& [key, value] : counts)
        out.insert(key, QJsonValue(static_cast<qint64>(value)));
    return out;
}

// Reads a map of whole numbers; nothing when the value is not such a map.
std::optional<std::map<QString, std::int64_t>> decodeCounts(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    std::map<QString, std::int64_t> out;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const auto n = StoredValue::integer(it.value());
        if (!n)
            return std::nullopt;
        out[it.key()] = *n;
    }
    return out;
}

std::optional<QStringList> decodeStrings(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        out.append(element.toString());
    }
    return out;
}

// A key that is absent or null keeps the default.
bool present(const QJsonObject& object, const char* key)
{
    const QJsonValue v = object.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}

}  // namespace

QByteArray GrowthState::encode() const
{
    QJsonArray missions;
    for (GrowthMission m : GrowthMissions::allCases())
        if (completedMissions.count(m))
            missions.append(GrowthMissions::rawValue(m));
    QJsonArray done;
    for (WeeklyMission w : WeeklyMissions::allCases())
        if (weeklyDone.count(w))
            done.append(WeeklyMissions::rawValue(w));

    QJsonObject o;
    o.insert(QStringLiteral("xpByCharacter"), encodeCounts(xpByCharacter));
    o.insert(QStringLiteral("day"), day);
    o.insert(QStringLiteral("companionSeconds"), companionSeconds);
    o.insert(QStringLiteral("timeXPToday"), QJsonValue(static_cast<qint64>(timeXPToday)));
    o.insert(QStringLiteral("completedMissions"), missions);
    o.insert(QStringLiteral("sawHeatToday"), sawHeatToday);
    o.insert(QStringLiteral("streakDays"), QJsonValue(static_cast<qint64>(streakDays)));
    o.insert(QStringLiteral("lastStreakDay"), lastStreakDay);
    o.insert(QStringLiteral("week"), week);
    o.insert(QStringLiteral("weeklyCounts"), encodeCounts(weeklyCounts));
    o.insert(QStringLiteral("weeklyDone"), done);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<GrowthState> GrowthState::decode(const QByteArray& json)
{
    const std::optional<QJsonObject> parsed = jsonObject(json);
    if (!parsed)
        return std::nullopt;
    const QJsonObject& o = *parsed;
    GrowthState s;

    auto readString = [&](const char* key, QString& into) {
        if (!present(o, key))
            return true;
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString())
            return false;
        into = v.toString();
        return true;
    };
    auto readInteger = [&](const char* key, std::int64_t& into) {
        if (!present(o, key))
            return true;
        const auto n = StoredValue::integer(o.value(QLatin1String(key)));
        if (!n)
            return false;
        into = *n;
        return true;
    };
    auto readCounts = [&](const char* key, std::map<QString, std::int64_t>& into) {
        if (!present(o, key))
            return true;
        auto counts = decodeCounts(o.value(QLatin1String(key)));
        if (!counts)
            return false;
        into = std::move(*counts);
        return true;
    };

    if (!readCounts("xpByCharacter", s.xpByCharacter) || !readString("day", s.day) ||
        !readInteger("timeXPToday", s.timeXPToday) || !readInteger("streakDays", s.streakDays) ||
        !readString("lastStreakDay", s.lastStreakDay) || !readString("week", s.week) ||
        !readCounts("weeklyCounts", s.weeklyCounts))
        return std::nullopt;

    if (present(o, "companionSeconds")) {
        const QJsonValue v = o.value(QLatin1String("companionSeconds"));
        if (!v.isDouble())
            return std::nullopt;
        s.companionSeconds = v.toDouble();
    }
    if (present(o, "sawHeatToday")) {
        const QJsonValue v = o.value(QLatin1String("sawHeatToday"));
        if (!v.isBool())
            return std::nullopt;
        s.sawHeatToday = v.toBool();
    }
    if (present(o, "completedMissions")) {
        const auto names = decodeStrings(o.value(QLatin1String("completedMissions")));
        if (!names)
            return std::nullopt;
        for (const QString& name : *names)
            if (const auto m = GrowthMissions::fromRawValue(name))
                s.completedMissions.insert(*m);
    }
    if (present(o, "weeklyDone")) {
        const auto names = decodeStrings(o.value(QLatin1String("weeklyDone")));
        if (!names)
            return std::nullopt;
        for (const QString& name : *names)
            if (const auto w = WeeklyMissions::fromRawValue(name))
                s.weeklyDone.insert(*w);
    }
    return s;
}

}  // namespace pellwick

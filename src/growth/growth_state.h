// The companion's persisted progression: experience per companion, today's time and
// missions, the streak and this week's goals.
#pragma once

#include "core/muse_character.h"
#include "growth/growth_rules.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <set>

namespace pellwick {

struct GrowthState {
    std::map<QString, std::int64_t> xpByCharacter;  // keyed by companion raw value
    QString day;                                    // day key the daily fields belong to
    double companionSeconds = 0;
    std::int64_t timeXPToday = 0;
    std::set<GrowthMission> completedMissions;
    bool sawHeatToday = false;
    std::int64_t streakDays = 0;
    QString lastStreakDay;
    QString week;                                 // week key the weekly fields belong to
    std::map<QString, std::int64_t> weeklyCounts;  // keyed by weekly goal raw value
    std::set<WeeklyMission> weeklyDone;

    // A companion's total; 0 when absent or stored negative.
    std::int64_t xp(MuseCharacter character) const;
    // A goal's progress, at most its target.
    std::int64_t weeklyCount(WeeklyMission mission) const;

    // JSON with every field; sets in case order, so equal states encode to equal bytes.
    QByteArray encode() const;
    // Lenient: a missing key or null keeps the default, unknown mission names are
    // dropped; a present key of the wrong kind (or a fraction where a whole number
    // belongs) makes the whole value unreadable.
    static std::optional<GrowthState> decode(const QByteArray& json);

    bool operator==(const GrowthState&) const = default;
};

}  // namespace pellwick

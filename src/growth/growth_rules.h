// The fixed rules of the companion's progression: daily missions, weekly goals, the
// experience curve, the streak bonus and the relationship milestones.
#pragma once

#include "core/muse_character.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace pellwick {

// Daily missions; each completes at most once a day.
enum class GrowthMission { companionTime, reviewProcesses, coolDown, pat };

namespace GrowthMissions {
const std::array<GrowthMission, 4>& allCases();
QString rawValue(GrowthMission mission);  // also the mission's id
std::optional<GrowthMission> fromRawValue(const QString& raw);
QString title(GrowthMission mission);  // in the interface language of the moment
int xp(GrowthMission mission);
}  // namespace GrowthMissions

// Weekly goals: each counts the days of one daily mission within the week.
enum class WeeklyMission { daysTogether, coolDowns, pats };

namespace WeeklyMissions {
const std::array<WeeklyMission, 3>& allCases();
QString rawValue(WeeklyMission mission);
std::optional<WeeklyMission> fromRawValue(const QString& raw);
QString title(WeeklyMission mission);
GrowthMission daily(WeeklyMission mission);
int target(WeeklyMission mission);
int xp(WeeklyMission mission);
// The goal a daily mission feeds; none for reviewProcesses.
std::optional<WeeklyMission> matching(GrowthMission mission);
}  // namespace WeeklyMissions

// Where a total of experience stands.
struct GrowthProgress {
    int level = 1;
    std::int64_t xpIntoLevel = 0;
    std::int64_t xpForNextLevel = 0;  // 0 at the top level

    double fraction() const;
    bool operator==(const GrowthProgress&) const = default;
};

struct GrowthMilestone {
    int level = 1;
    QString title;
    QString line;

    bool operator==(const GrowthMilestone&) const = default;
};

// A level rise waiting to be announced.
struct GrowthLevelUp {
    MuseCharacter character;
    int level = 1;

    QString message() const;
    bool operator==(const GrowthLevelUp&) const = default;
};

namespace GrowthRules {
inline constexpr int maxLevel = 50;
inline constexpr int xpPerMinute = 1;
inline constexpr int dailyTimeXPCap = 60;
inline constexpr double companionMissionSeconds = 1800.0;

std::int64_t xpForNextLevel(int level);
GrowthProgress progress(std::int64_t xp);
std::int64_t streakBonus(std::int64_t days);
std::vector<GrowthMilestone> milestones();  // ascending level, rendered on each call
GrowthMilestone milestone(int level);
std::optional<GrowthMilestone> nextMilestone(int level);
}  // namespace GrowthRules

}  // namespace pellwick

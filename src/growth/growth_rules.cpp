// The fixed rules of the companion's progression (missions, goals, experience, streak,
// milestones), for the growth store, her chatter and the growth page.
#include "growth/growth_rules.h"

#include "core/enum_names.h"
#include "core/localization.h"

#include <algorithm>

namespace pellwick {

namespace GrowthMissions {
namespace {
constexpr auto names = enumNames<GrowthMission>({"companionTime", "reviewProcesses", "coolDown", "pat"});
}  // namespace

const std::array<GrowthMission, 4>& allCases() { return names.cases(); }
QString rawValue(GrowthMission mission) { return names.name(mission); }
std::optional<GrowthMission> fromRawValue(const QString& raw) { return names.value(raw); }

QString title(GrowthMission mission)
{
    switch (mission) {
    case GrowthMission::companionTime: return L("오늘 30분 함께 있기");
    case GrowthMission::reviewProcesses: return L("CPU 창 한 번 열어보기");
    case GrowthMission::coolDown: return L("더워진 컴퓨터 다시 식히기");
    case GrowthMission::pat: return L("쓰다듬어 주기");
    }
    return {};
}

int xp(GrowthMission mission)
{
    switch (mission) {
    case GrowthMission::companionTime: return 20;
    case GrowthMission::reviewProcesses: return 20;
    case GrowthMission::coolDown: return 30;
    case GrowthMission::pat: return 10;
    }
    return 0;
}
}  // namespace GrowthMissions

namespace WeeklyMissions {
namespace {
constexpr auto names = enumNames<WeeklyMission>({"daysTogether", "coolDowns", "pats"});
}  // namespace

const std::array<WeeklyMission, 3>& allCases() { return names.cases(); }
QString rawValue(WeeklyMission mission) { return names.name(mission); }
std::optional<WeeklyMission> fromRawValue(const QString& raw) { return names.value(raw); }

QString title(WeeklyMission mission)
{
    switch (mission) {
    case WeeklyMission::daysTogether: return L("이번 주 5일 30분 함께하기");
    case WeeklyMission::coolDowns: return L("이번 주 컴퓨터 3번 식히기");
    case WeeklyMission::pats: return L("이번 주 5일 쓰다듬기");
    }
    return {};
}

GrowthMission daily(WeeklyMission mission)
{
    switch (mission) {
    case WeeklyMission::daysTogether: return GrowthMission::companionTime;
    case WeeklyMission::coolDowns: return GrowthMission::coolDown;
    case WeeklyMission::pats: return GrowthMission::pat;
    }
    return GrowthMission::companionTime;
}

int target(WeeklyMission mission)
{
    switch (mission) {
    case WeeklyMission::daysTogether: return 5;
    case WeeklyMission::coolDowns: return 3;
    case WeeklyMission::pats: return 5;
    }
    return 0;
}

int xp(WeeklyMission mission)
{
    switch (mission) {
    case WeeklyMission::daysTogether: return 60;
    case WeeklyMission::coolDowns: return 40;
    case WeeklyMission::pats: return 30;
    }
    return 0;
}

std::optional<WeeklyMission> matching(GrowthMission mission)
{
    for (WeeklyMission w : allCases())
        if (daily(w) == mission)
            return w;
    return std::nullopt;
}
}  // namespace WeeklyMissions

double GrowthProgress::fraction() const
{
    if (xpForNextLevel == 0)
        return 1.0;
    return static_cast<double>(xpIntoLevel) / static_cast<double>(xpForNextLevel);
}

QString GrowthLevelUp::message() const
{
    return L("Lv. ", level, " 달성!");
}

namespace GrowthRules {
std::int64_t xpForNextLevel(int level)
{
    if (level >= maxLevel)
        return 0;
    if (level >= 30)
        return 60 * static_cast<std::int64_t>(level) - 1180;
    return 20 * static_cast<std::int64_t>(std::max(level, 1)) + 20;
}

GrowthProgress progress(std::int64_t xp)
{
    std::int64_t remaining = std::max<std::int64_t>(xp, 0);
    int level = 1;
    while (level < maxLevel) {
        const std::int64_t need = xpForNextLevel(level);
        if (remaining < need)
            return {level, remaining, need};
        remaining -= need;
        ++level;
    }
    return {maxLevel, 0, 0};
}

std::int64_t streakBonus(std::int64_t days)
{
    const std::int64_t counted = std::min<std::int64_t>(std::max<std::int64_t>(days, 1) - 1, 6);
    return 5 * counted;
}

std::vector<GrowthMilestone> milestones()
{
    return {
        {1, L("새로운 친구"), L("오늘부터 잘 부탁해.")},
        {5, L("익숙한 사이"), L("이제 네 작업 리듬이 조금 보여.")},
        {10, L("믿음직한 파트너"), L("뜨거워지면 내가 먼저 알려줄게.")},
        {15, L("단골 동료"), L("오늘도 같이 왔네. 반가워.")},
        {20, L("오랜 단짝"), L("네 컴퓨터는 이제 내 집 같아.")},
        {25, L("특별한 사이"), L("네 옆자리는 역시 편해.")},
        {30, L("하나뿐인 파트너"), L("앞으로도 네 곁에 있을게.")},
        {35, L("깊은 인연"), L("네가 오는 시간이 기다려져.")},
        {40, L("마음을 아는 사이"), L("말 안 해도 네 기분이 보여.")},
        {45, L("오래된 약속"), L("우리 꽤 오래 함께했네.")},
        {50, L("영원한 단짝"), L("처음 만난 날부터 지금까지, 고마워.")},
    };
}

GrowthMilestone milestone(int level)
{
    const auto all = milestones();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->level <= level)
            return *it;
    return all.front();
}

std::optional<GrowthMilestone> nextMilestone(int level)
{
    for (const auto& m : milestones())
        if (m.level > level)
            return m;
    return std::nullopt;
}
}  // namespace GrowthRules

}  // namespace pellwick

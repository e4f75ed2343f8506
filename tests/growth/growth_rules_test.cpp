/*
 * Checks the rules of growth with tables of inputs and answers: the XP curve, the level for a
 * total, the streak bonus, milestones and missions. The rules keep no state, so the tests need no
 * store or clock. Many rows sit on edges, such as one point below a level or the ends of the
 * 64-bit range. The curve and progress tests belong together, because a change to the curve moves
 * the totals in both.
 */
#include "growth/growth_rules.h"

#include "core/localization.h"
#include "support/language_guard.h"

#include <gtest/gtest.h>

using namespace pellwick;

TEST(GrowthRules, CurveByLevel)
{
    // The rows fit 20 + 20 * level up to level 30 (level 10 needs 220) and 60 more for each level
    // after that (level 40: 620 + 600 = 1220). Levels below 1 count as 1, and from 50 on the
    // answer is 0.
    const std::pair<int, std::int64_t> cases[] = {{-3, 40}, {0, 40},    {1, 40},    {2, 60},   {5, 120},
                                                  {10, 220}, {20, 420}, {29, 600},  {30, 620}, {40, 1220},
                                                  {49, 1760}, {50, 0},  {60, 0}};
    for (const auto& [level, need] : cases)
        EXPECT_EQ(GrowthRules::xpForNextLevel(level), need) << "level " << level;
}

TEST(GrowthRules, ProgressAcrossEveryLevelBoundary)
{
    std::int64_t start = 0;  // total at which `level` starts
    // Adds up the curve itself, so progress() has to agree with xpForNextLevel() at both ends of
    // each level: 0 to 39 is level 1, 40 to 99 is level 2.
    for (int level = 1; level < GrowthRules::maxLevel; ++level) {
        const std::int64_t need = GrowthRules::xpForNextLevel(level);
        EXPECT_EQ(GrowthRules::progress(start), (GrowthProgress{level, 0, need})) << "start of " << level;
        EXPECT_EQ(GrowthRules::progress(start + need - 1), (GrowthProgress{level, need - 1, need})) << "end of " << level;
        start += need;
    }
    EXPECT_EQ(start, 33080) << "the whole curve up to level 50";
    EXPECT_EQ(GrowthRules::progress(start), (GrowthProgress{50, 0, 0}));
}

TEST(GrowthRules, ProgressTable)
{
    struct Case {
        std::int64_t xp;
        GrowthProgress expected;
    };
    // Level starts are running sums of the curve, such as 40 + 60 + 80 + 100 = 280 for level 5.
    // Negative totals read as 0, and 33080 or more stays at level 50.
    const Case cases[] = {
        {-5, {1, 0, 40}},       {0, {1, 0, 40}},          {39, {1, 39, 40}},       {40, {2, 0, 60}},
        {280, {5, 0, 120}},     {1080, {10, 0, 220}},     {4180, {20, 0, 420}},    {8680, {29, 0, 600}},
        {9279, {29, 599, 600}}, {9280, {30, 0, 620}},     {18180, {40, 0, 1220}},  {31320, {49, 0, 1760}},
        {33079, {49, 1759, 1760}}, {33080, {50, 0, 0}},   {1'000'000, {50, 0, 0}},
        {std::numeric_limits<std::int64_t>::max(), {50, 0, 0}},
        {std::numeric_limits<std::int64_t>::min(), {1, 0, 40}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GrowthRules::progress(c.xp), c.expected) << c.xp;
    // Nothing is needed at the top level, so a plain division would be 0 / 0; a full bar is
    // expected instead.
    EXPECT_EQ(GrowthRules::progress(33080).fraction(), 1.0);
    EXPECT_DOUBLE_EQ(GrowthRules::progress(20).fraction(), 0.5);
}

TEST(GrowthRules, StreakBonus)
{
    // Five for each day after the first, up to 30: 3 days give 10 and 7 give 30. The extreme rows
    // require limiting the days first, since (days - 1) * 5 would overflow at both ends.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 0}, {1, 0}, {2, 5}, {3, 10}, {6, 25}, {7, 30}, {100, 30}, {-4, 0},
        {std::numeric_limits<std::int64_t>::min(), 0}, {std::numeric_limits<std::int64_t>::max(), 30}};
    for (const auto& [days, bonus] : cases)
        EXPECT_EQ(GrowthRules::streakBonus(days), bonus) << days;
}

TEST(GrowthRules, Milestones)
{
    const auto all = GrowthRules::milestones();
    ASSERT_EQ(all.size(), 11u);
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_LT(all[i - 1].level, all[i].level);

    // The highest milestone at or below the level; anything lower than the first one gets the
    // first.
    const std::pair<int, int> reached[] = {{0, 1}, {4, 1}, {5, 5}, {9, 5}, {49, 45}, {50, 50}, {80, 50}, {-7, 1}};
    for (const auto& [level, milestone] : reached)
        EXPECT_EQ(GrowthRules::milestone(level).level, milestone) << level;

    // The next one lies strictly above the level, so 45 leads to 50, and 50 has none.
    const std::pair<int, std::optional<int>> next[] = {{0, 1}, {1, 5}, {4, 5}, {45, 50}, {49, 50}, {50, std::nullopt}};
    for (const auto& [level, milestone] : next) {
        const auto m = GrowthRules::nextMilestone(level);
        EXPECT_EQ(m ? std::optional<int>(m->level) : std::nullopt, milestone) << level;
    }

    const pellwick::testing::LanguageGuard korean(AppLanguage::korean);
    EXPECT_EQ(GrowthRules::milestone(50).title, QStringLiteral("영원한 단짝"));
    EXPECT_EQ(GrowthRules::milestone(50).line, QStringLiteral("처음 만난 날부터 지금까지, 고마워."));
}

TEST(GrowthRules, MissionsAndWeeklyGoals)
{
    EXPECT_EQ(WeeklyMissions::matching(GrowthMission::companionTime), WeeklyMission::daysTogether);
    EXPECT_EQ(WeeklyMissions::matching(GrowthMission::coolDown), WeeklyMission::coolDowns);
    EXPECT_EQ(WeeklyMissions::matching(GrowthMission::pat), WeeklyMission::pats);
    EXPECT_EQ(WeeklyMissions::matching(GrowthMission::reviewProcesses), std::nullopt);

    // GrowthState saves missions under these names, so each must lead back to its own value. The
    // lookup is exact, and a capital letter is enough to miss.
    for (GrowthMission m : GrowthMissions::allCases())
        EXPECT_EQ(GrowthMissions::fromRawValue(GrowthMissions::rawValue(m)), m);
    EXPECT_EQ(GrowthMissions::fromRawValue("Pat"), std::nullopt);
    EXPECT_EQ(GrowthMissions::fromRawValue(""), std::nullopt);
    for (WeeklyMission w : WeeklyMissions::allCases())
        EXPECT_EQ(WeeklyMissions::fromRawValue(WeeklyMissions::rawValue(w)), w);

    // The guard has a name so that it lives until the end of the test; a temporary would be gone
    // before the first title is read.
    const pellwick::testing::LanguageGuard korean(AppLanguage::korean);
    EXPECT_EQ(GrowthMissions::title(GrowthMission::coolDown), QStringLiteral("더워진 컴퓨터 다시 식히기"));
    EXPECT_EQ(WeeklyMissions::title(WeeklyMission::pats), QStringLiteral("이번 주 5일 쓰다듬기"));
    EXPECT_EQ((GrowthLevelUp{MuseCharacter::blonde, 12}.message()), QStringLiteral("Lv. 12 달성!"));
}

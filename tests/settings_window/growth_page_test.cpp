#include "settings_window/growth_page.h"

#include "companion_pages_fixture.h"
#include "settings_window/companion_page_parts.h"
#include "settings_window/growth_reward_list.h"
#include "settings_window/pixel_art_view.h"
#include "settings_window/wardrobe_view.h"

#include <QSignalSpy>

#include <limits>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

class GrowthPage : public CompanionPagesTest {
protected:
    QString today() const { return GrowthStore::dayKey(clock.now(), clock.timeZone()); }
    QString daysAgo(int n) const { return GrowthStore::dayKey(clock.now(), clock.timeZone(), n); }

    // A day in the middle of things: level 7 with 30 experience into it, two missions done,
    // 17 minutes together, a four-day streak counted yesterday, two weekly goals under way.
    void prepareDay()
    {
        growthState.xpByCharacter[QStringLiteral("blonde")] = xpAtLevel(7) + 30;
        growthState.xpByCharacter[QStringLiteral("midnight")] = xpAtLevel(3);
        growthState.day = today();
        growthState.week = GrowthStore::weekKey(clock.now(), clock.timeZone());
        growthState.companionSeconds = 17 * 60 + 59;
        growthState.timeXPToday = 17;
        growthState.completedMissions = {GrowthMission::reviewProcesses, GrowthMission::pat};
        growthState.streakDays = 4;
        growthState.lastStreakDay = daysAgo(1);
        growthState.weeklyCounts = {{QStringLiteral("daysTogether"), 2}, {QStringLiteral("pats"), 9}};
        growthState.weeklyDone = {WeeklyMission::pats};
    }
};

}  // namespace

TEST(GrowthPageRules, StreakLine)
{
    GrowthState state;
    const QString today = QStringLiteral("2024-06-13");
    const QString yesterday = QStringLiteral("2024-06-12");
    const QString encourage = QStringLiteral("30분 미션을 이어서 하면 연속 출석 보너스가 붙어요.");
    struct Case {
        std::int64_t days;
        QString last;
        QString expected;
    };
    const Case cases[] = {
        {0, today, encourage},
        {-3, today, encourage},
        {1, today, QStringLiteral("연속 1일 함께 · 내일도 30분 함께하면 +5 XP")},
        {3, yesterday, QStringLiteral("연속 3일 함께 · 오늘 30분 함께하면 +15 XP")},
        {9, today, QStringLiteral("연속 9일 함께 · 내일도 30분 함께하면 +30 XP")},
        {5, QStringLiteral("2024-06-10"), encourage},
        {std::numeric_limits<std::int64_t>::max(), today,
         QStringLiteral("연속 9223372036854775807일 함께 · 내일도 30분 함께하면 +30 XP")},
    };
    L10n::setLanguage(AppLanguage::korean);
    for (const Case& c : cases) {
        state.streakDays = c.days;
        state.lastStreakDay = c.last;
        EXPECT_EQ(GrowthSettingsView::streakText(state, today, yesterday), c.expected) << c.days;
    }
    EXPECT_EQ(GrowthSettingsView::wholeMinutes(119.9), 1);
    EXPECT_EQ(GrowthSettingsView::wholeMinutes(-5), 0);
    EXPECT_EQ(GrowthSettingsView::wholeMinutes(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(GrowthSettingsView::wholeMinutes(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(GrowthSettingsView::wholeMinutes(1e300), 1'000'000'000'000);
    L10n::resetForTesting();
}

TEST_F(GrowthPage, ShowsLevelMissionsStreakAndWeeklyGoalsOfAPreparedDay)
{
    prepareDay();
    start();
    GrowthSettingsView page(*settings, stores());
    page.resize(541, 540);

    const GrowthProgress progress = growth->progress(MuseCharacter::blonde);
    ASSERT_EQ(progress.level, 7);
    EXPECT_EQ(page.levelLabel()->text(), QStringLiteral("Lv. 7 · "));
    EXPECT_EQ(page.milestoneTitleLabel()->text(), GrowthRules::milestone(7).title);
    EXPECT_EQ(page.experienceLabel()->text(),
              QStringLiteral("30 / ") + QString::number(GrowthRules::xpForNextLevel(7)) + QStringLiteral(" XP"));
    EXPECT_DOUBLE_EQ(page.experienceBar()->fraction(), progress.fraction());
    EXPECT_EQ(page.milestoneBadge()->text(), GrowthRules::milestone(7).line);
    const auto next = GrowthRules::nextMilestone(7);
    ASSERT_TRUE(next);
    EXPECT_FALSE(page.nextMilestoneLabel()->isHidden());
    EXPECT_EQ(page.nextMilestoneLabel()->text(),
              QStringLiteral("Lv. ") + QString::number(next->level) + QStringLiteral("에 '") + next->title + QStringLiteral("' 달성"));

    EXPECT_EQ(page.missionCheck(GrowthMission::pat)->glyph(), GlyphView::Glyph::checkedBox);
    EXPECT_EQ(page.missionCheck(GrowthMission::pat)->color(), VelmTheme::calm());
    EXPECT_TRUE(page.missionHint(GrowthMission::pat)->isHidden()) << "the hint goes once the pat is done";
    EXPECT_EQ(page.missionCheck(GrowthMission::companionTime)->glyph(), GlyphView::Glyph::emptyBox);
    EXPECT_EQ(page.missionHint(GrowthMission::companionTime)->text(), QStringLiteral("17분 / 30분"));
    EXPECT_EQ(page.missionCheck(GrowthMission::coolDown)->glyph(), GlyphView::Glyph::emptyBox);
    EXPECT_EQ(page.timeRewardLabel()->text(), QStringLiteral("함께 있는 시간 보상 17 / 60 XP"));
    EXPECT_EQ(page.streakLabel()->text(), QStringLiteral("연속 4일 함께 · 오늘 30분 함께하면 +20 XP"));

    EXPECT_EQ(page.weeklyCount(WeeklyMission::daysTogether)->text(), QStringLiteral("2 / 5"));
    EXPECT_EQ(page.weeklyCount(WeeklyMission::coolDowns)->text(), QStringLiteral("0 / 3"));
    EXPECT_EQ(page.weeklyCount(WeeklyMission::pats)->text(), QStringLiteral("5 / 5")) << "held at the target";
    EXPECT_EQ(page.weeklyCheck(WeeklyMission::pats)->glyph(), GlyphView::Glyph::checkedBox);

    // Each companion row shows her own level; only the selected one reads "in use".
    EXPECT_EQ(page.companionRowLevel(MuseCharacter::blonde)->text(), QStringLiteral("Lv. 7"));
    EXPECT_EQ(page.companionRowLevel(MuseCharacter::midnight)->text(), QStringLiteral("Lv. 3"));
    EXPECT_EQ(page.companionRowLevel(MuseCharacter::rose)->text(), QStringLiteral("Lv. 1"));
    EXPECT_EQ(page.companionRowBar(MuseCharacter::rose)->fraction(), 0);
    EXPECT_EQ(page.companionRowState(MuseCharacter::blonde)->text(), QStringLiteral("사용 중"));
    EXPECT_EQ(page.companionRowState(MuseCharacter::midnight)->text(), QStringLiteral("선택"));
    EXPECT_FALSE(page.wardrobe()->isHidden());
    EXPECT_FALSE(page.rewardList()->isHidden());

    // Thirty minutes together completes the mission while the page is open: the tick of the
    // store redraws the row with its mark and without the minutes.
    growth->tick(ThermalMood::cool, MuseCharacter::blonde, 10, clock.now());
    for (int i = 0; i < 200 && !growth->state().completedMissions.count(GrowthMission::companionTime); ++i) {
        clock.advance(6);
        growth->tick(ThermalMood::cool, MuseCharacter::blonde, 10, clock.now());
    }
    ASSERT_TRUE(growth->state().completedMissions.count(GrowthMission::companionTime));
    EXPECT_EQ(page.missionCheck(GrowthMission::companionTime)->glyph(), GlyphView::Glyph::checkedBox);
    EXPECT_TRUE(page.missionHint(GrowthMission::companionTime)->isHidden());
    EXPECT_EQ(page.streakLabel()->text(), QStringLiteral("연속 5일 함께 · 내일도 30분 함께하면 +25 XP"));
}

TEST_F(GrowthPage, ChoosingAnotherCompanionRemovesTheWardrobeAndRewards)
{
    prepareDay();
    start();
    GrowthSettingsView page(*settings, stores());
    page.companionRow(MuseCharacter::midnight)->click();
    EXPECT_EQ(settings->characterStyle(), MuseCharacter::midnight);
    EXPECT_EQ(reread()->text(AppSettings::characterStyleKey), QStringLiteral("midnight"));
    EXPECT_TRUE(page.wardrobe()->isHidden());
    EXPECT_TRUE(page.rewardList()->isHidden());
    EXPECT_EQ(page.levelLabel()->text(), QStringLiteral("Lv. 3 · "));
    EXPECT_EQ(page.milestoneTitleLabel()->text(), GrowthRules::milestone(3).title);
    EXPECT_EQ(page.companionRowState(MuseCharacter::midnight)->text(), QStringLiteral("사용 중"));
    EXPECT_EQ(page.companionRowState(MuseCharacter::blonde)->text(), QStringLiteral("선택"));
    page.companionRow(MuseCharacter::blonde)->click();
    EXPECT_FALSE(page.wardrobe()->isHidden());
    EXPECT_FALSE(page.rewardList()->isHidden());
}

TEST_F(GrowthPage, TopLevelFillsTheBarAndEndsTheRoad)
{
    growthState.xpByCharacter[QStringLiteral("blonde")] = xpAtLevel(50) + 12345;
    start();
    GrowthSettingsView page(*settings, stores());
    EXPECT_EQ(page.experienceLabel()->text(), QStringLiteral("최고 레벨입니다"));
    EXPECT_EQ(page.experienceBar()->fraction(), 1.0);
    EXPECT_EQ(page.milestoneBadge()->text(), GrowthRules::milestone(50).line);
    EXPECT_TRUE(page.nextMilestoneLabel()->isHidden());
    GrowthRewardList* rewards = page.rewardList();
    ASSERT_EQ(rewards->rowCount(), static_cast<int>(VessaRewards::all().size()));
    for (int i = 0; i < rewards->rowCount(); ++i)
        EXPECT_TRUE(rewards->rowReached(i)) << i;
}

TEST_F(GrowthPage, RewardListMarksRewardsReachedAtTheLevel)
{
    setLevel(MuseCharacter::blonde, 10);
    start();
    GrowthSettingsView page(*settings, stores());
    GrowthRewardList* list = page.rewardList();
    const auto rewards = VessaRewards::all();
    ASSERT_EQ(list->rowCount(), static_cast<int>(rewards.size()));
    for (int i = 0; i < list->rowCount(); ++i) {
        EXPECT_EQ(list->rowReached(i), rewards[static_cast<size_t>(i)].level <= 10) << i;
        EXPECT_NEAR(list->rowOpacity(i), rewards[static_cast<size_t>(i)].level <= 10 ? 1.0 : 0.6, 0.01) << i;
        auto* glyph = list->row(i)->findChild<GlyphView*>();
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->glyph(), rewards[static_cast<size_t>(i)].level <= 10 ? GlyphView::Glyph::seal : GlyphView::Glyph::lock);
    }
    // Rewards of one level keep their own rows in order.
    int levelTen = 0;
    for (const VessaReward& r : rewards)
        levelTen += r.level == 10 ? 1 : 0;
    EXPECT_GE(levelTen, 2);
}

TEST_F(GrowthPage, WardrobePutsOnUnlockedOutfitsAndRefusesLockedOnes)
{
    setLevel(MuseCharacter::blonde, 5);
    start();
    GrowthSettingsView page(*settings, stores());
    WardrobeView* wardrobe = page.wardrobe();
    ASSERT_NE(wardrobe->tile(PetOutfit::classic), nullptr);
    for (PetOutfit o : PetOutfits::allCases())
        EXPECT_NE(wardrobe->tile(o), nullptr) << "every outfit is offered to the living companion";

    EXPECT_EQ(wardrobe->statusLabel(PetOutfit::classic)->text(), QStringLiteral("입는 중"));
    EXPECT_EQ(wardrobe->tile(PetOutfit::classic)->outlineWidth(), 2);
    EXPECT_EQ(wardrobe->statusLabel(PetOutfit::navy)->text(), QStringLiteral("갈아입기"));
    EXPECT_FALSE(wardrobe->badge(PetOutfit::navy)->isShown());
    EXPECT_TRUE(wardrobe->badge(PetOutfit::satin)->isShown());
    EXPECT_EQ(wardrobe->badge(PetOutfit::navy)->sizeHint().height(), wardrobe->badge(PetOutfit::satin)->sizeHint().height());

    // A gift outfit not received: dimmed, disabled, with its tier's gift line.
    QAbstractButton* satin = wardrobe->tile(PetOutfit::satin);
    EXPECT_FALSE(satin->isEnabled());
    EXPECT_DOUBLE_EQ(wardrobe->picture(PetOutfit::satin)->opacity(), 0.35);
    EXPECT_EQ(wardrobe->statusLabel(PetOutfit::satin)->text(),
              GiftTiers::title(*PetOutfits::giftTier(PetOutfit::satin)) + QStringLiteral(" 선물"));
    QSignalSpy chosen(outfits, &PetOutfitStore::selectionsChanged);
    satin->click();
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(outfits->outfit(MuseCharacter::blonde), PetOutfit::classic);

    // Putting on navy moves the worn marks and is saved.
    wardrobe->tile(PetOutfit::navy)->click();
    EXPECT_EQ(outfits->outfit(MuseCharacter::blonde), PetOutfit::navy);
    EXPECT_EQ(wardrobe->statusLabel(PetOutfit::navy)->text(), QStringLiteral("입는 중"));
    EXPECT_EQ(wardrobe->tile(PetOutfit::navy)->outlineWidth(), 2);
    EXPECT_EQ(wardrobe->statusLabel(PetOutfit::classic)->text(), QStringLiteral("갈아입기"));
    EXPECT_EQ(reread()->dictionary(PetOutfitStore::storageKey()).value_or(QVariantMap()).value(QStringLiteral("blonde")),
              QStringLiteral("navy"));

    // Back to classic: no stored choice remains.
    wardrobe->tile(PetOutfit::classic)->click();
    EXPECT_EQ(wardrobe->statusLabel(PetOutfit::classic)->text(), QStringLiteral("입는 중"));
    EXPECT_FALSE(reread()->dictionary(PetOutfitStore::storageKey()).value_or(QVariantMap()).contains(QStringLiteral("blonde")));

}

TEST_F(GrowthPage, AGiftOutfitReceivedWhileOpenBecomesWearable)
{
    setLevel(MuseCharacter::blonde, 5);
    giftState.pending.push_back(PendingGift{ItemIds::outfit(PetOutfit::satin), GiftTier::epic, std::nullopt});
    start();
    GrowthSettingsView page(*settings, stores());
    QAbstractButton* satin = page.wardrobe()->tile(PetOutfit::satin);
    EXPECT_FALSE(satin->isEnabled());
    ASSERT_TRUE(gifts->open());
    EXPECT_TRUE(satin->isEnabled());
    EXPECT_DOUBLE_EQ(page.wardrobe()->picture(PetOutfit::satin)->opacity(), 1.0);
    EXPECT_EQ(page.wardrobe()->statusLabel(PetOutfit::satin)->text(), QStringLiteral("갈아입기"));
    satin->click();
    EXPECT_EQ(outfits->outfit(MuseCharacter::blonde), PetOutfit::satin);
}

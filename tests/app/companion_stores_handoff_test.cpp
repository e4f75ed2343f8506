// Tests of the monitor's hand-off to the companion's stores: what is fed to the behaviour and
// forwarded to the growth, dress-up and gift stores.
#include "app/companion_stores_handoff.h"

#include "support/fakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellwick {
namespace {

TEST(CompanionStoresHandoff, FeedsTheBehaviourWithTheUsersStagesAndForwardsTheRest)
{
    testing::FakeClock clock;
    testing::FakeScheduler scheduler(&clock);
    testing::ScriptedRandom random{0.5, 0.5};
    PetBehavior behavior(scheduler, random, clock);
    CompanionStoresHandoff handoff(behavior);

    // Nothing installed yet: the calls do nothing and the bonus inputs read as none.
    handoff.tickGrowth(ThermalMood::cool, MuseCharacter::blonde, 6, 100);
    handoff.tickDressup(6, 100);
    handoff.tickGifts(6, 100, 0);
    EXPECT_EQ(handoff.growthStreakDays(), 0);
    EXPECT_FALSE(handoff.coolDownMissionCompleted());

    std::vector<std::string> calls;
    handoff.growthTick = [&](ThermalMood, MuseCharacter, double, double) { calls.push_back("growth"); };
    handoff.dressupTick = [&](double, double) { calls.push_back("dressup"); };
    handoff.giftTick = [&](double, double, double bonus) { calls.push_back("gifts " + std::to_string(bonus)); };
    handoff.streakDays = [] { return 4; };
    handoff.coolDownCompleted = [] { return true; };
    handoff.tickGrowth(ThermalMood::hot, MuseCharacter::blonde, 6, 100);
    handoff.tickDressup(6, 100);
    handoff.tickGifts(6, 100, 0.2);
    EXPECT_EQ(calls, (std::vector<std::string>{"growth", "dressup", "gifts 0.200000"}));
    EXPECT_EQ(handoff.growthStreakDays(), 4);
    EXPECT_TRUE(handoff.coolDownMissionCompleted());

    // With stages 10/20/30, a steady 25 is hot once the rise has held for 6 s.
    const CharacterStages stages = *CharacterStages::make(10, 20, 30);
    handoff.updateBehavior(25, stages, 100);
    handoff.updateBehavior(25, stages, 106);
    EXPECT_EQ(behavior.mood(), ThermalMood::hot);
}

}  // namespace
}  // namespace pellwick

#include "growth/growth_store.h"
#include "platform/key_value_store.h"

namespace pellwick {
namespace {

TEST(CompanionStoresHandoff, ReadsTheGiftBonusFiguresFromTheGrowthStoreAndTicksIt)
{
    testing::FakeClock clock(1'700'000'000.0);
    MemoryKeyValueStore defaults;
    GrowthState stored;
    stored.day = GrowthStore::dayKey(clock.now(), clock.timeZone());
    stored.streakDays = 3;
    stored.completedMissions = {GrowthMission::coolDown};
    defaults.setValue(GrowthStore::storageKey(), stored.encode());
    GrowthStore growth(defaults, clock);

    testing::FakeScheduler scheduler(&clock);
    testing::ScriptedRandom random;
    PetBehavior behavior(scheduler, random, clock);
    CompanionStoresHandoff handoff(behavior);
    handoff.connectGrowth(growth);
    EXPECT_EQ(handoff.growthStreakDays(), 3);
    EXPECT_TRUE(handoff.coolDownMissionCompleted());

    const double before = growth.state().companionSeconds;
    handoff.tickGrowth(ThermalMood::cool, MuseCharacter::blonde, 6, clock.now());
    handoff.tickGrowth(ThermalMood::cool, MuseCharacter::blonde, 6, clock.now() + 3);
    EXPECT_GT(growth.state().companionSeconds, before);
}

}  // namespace
}  // namespace pellwick

// Tests of the companion's mood and pose store with a fake clock, scheduler and rolls.
#include "companion/pet_behavior.h"

#include "support/fakes.h"

#include <gtest/gtest.h>

#include <vector>

namespace pellwick {
namespace {

using testing::FakeClock;
using testing::FakeScheduler;
using testing::ScriptedRandom;

constexpr double T = 1'700'000'000.0;

class PetBehaviorTest : public ::testing::Test {
protected:
    PetBehaviorTest() : scheduler(&clock), behavior(scheduler, random, clock)
    {
        QObject::connect(&behavior, &PetBehavior::moodChanged, [this](ThermalMood m) { moods.push_back(m); });
        QObject::connect(&behavior, &PetBehavior::poseChanged, [this](std::optional<PetPose> p) { poses.push_back(p); });
        QObject::connect(&behavior, &PetBehavior::eventCountChanged, [this](int c) { counts.push_back(c); });
    }

    // One reading with the default thresholds; each update draws one roll.
    void feed(double cpu, double at, double roll = 0.5)
    {
        random.push(roll);
        behavior.update(cpu, 100, 300, 600, T + at);
    }

    FakeClock clock{T};
    FakeScheduler scheduler;
    ScriptedRandom random;
    PetBehavior behavior;
    std::vector<ThermalMood> moods;
    std::vector<std::optional<PetPose>> poses;
    std::vector<int> counts;
};

TEST_F(PetBehaviorTest, StartsCalmWithNothingHeld)
{
    EXPECT_EQ(behavior.mood(), ThermalMood::cool);
    EXPECT_EQ(behavior.eventCount(), 0);
    EXPECT_FALSE(behavior.lastEvent());
    EXPECT_FALSE(behavior.pose());
    EXPECT_EQ(behavior.state(), PetBehaviorState{});
}

TEST_F(PetBehaviorTest, PublishesTheMoodOnlyWhenItChanges)
{
    feed(400, 0);
    feed(400, 3);
    EXPECT_TRUE(moods.empty());
    feed(400, 6);
    feed(400, 9);
    EXPECT_EQ(moods, std::vector<ThermalMood>{ThermalMood::hot});
    EXPECT_EQ(behavior.mood(), ThermalMood::hot);
    EXPECT_EQ(random.drawn(), 4u);
}

TEST_F(PetBehaviorTest, CountsEveryEventEvenARepeat)
{
    feed(0, 0);
    feed(0, 360);  // idle: the distant past satisfies any gap
    feed(0, 1200);  // idle again: 840 s since the last one beats any drawn gap
    EXPECT_EQ(counts, (std::vector<int>{1, 2}));
    EXPECT_EQ(behavior.lastEvent(), PetBehaviorEvent::idle);
}

TEST_F(PetBehaviorTest, TheIdleGapIsDrawnFrom360To720SecondsOnEveryUpdate)
{
    struct Case {
        double roll;
        double secondIdleAt;
    } cases[] = {{0.0, 720}, {0.5, 900}, {0.999999, 1080}};
    for (const Case& c : cases) {
        ScriptedRandom rolls;
        FakeScheduler timers;
        PetBehavior b(timers, rolls, clock);
        std::vector<double> idles;
        for (double at = 0; at <= 1100; at += 20) {
            rolls.push(c.roll);
            const int before = b.eventCount();
            b.update(0, 100, 300, 600, T + at);
            if (b.eventCount() != before)
                idles.push_back(at);
        }
        ASSERT_GE(idles.size(), 2u) << c.roll;
        EXPECT_EQ(idles[0], 360) << c.roll;
        EXPECT_EQ(idles[1], c.secondIdleAt) << c.roll;
    }
}

TEST_F(PetBehaviorTest, ATimedHoldReleasesItsOwnPoseOnly)
{
    behavior.hold(PetPose::crouch, 5);
    EXPECT_EQ(behavior.pose(), PetPose::crouch);
    scheduler.advance(3);
    behavior.hold(PetPose::lie, 5);  // replaces the first: its timer must not cut this one short
    scheduler.advance(3);
    EXPECT_EQ(behavior.pose(), PetPose::lie);
    scheduler.advance(2);
    EXPECT_FALSE(behavior.pose());
    EXPECT_EQ(poses, (std::vector<std::optional<PetPose>>{PetPose::crouch, PetPose::lie, std::nullopt}));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(PetBehaviorTest, HoldingTheSamePoseAgainPublishesAgain)
{
    behavior.hold(PetPose::cat);
    behavior.hold(PetPose::cat);
    EXPECT_EQ(poses.size(), 2u);
    scheduler.advance(1e6);
    EXPECT_EQ(behavior.pose(), PetPose::cat);  // no duration: held until cleared
}

TEST_F(PetBehaviorTest, ClearPoseCancelsThePendingReleaseAndPublishesOnlyWhenAPoseWasHeld)
{
    behavior.clearPose();
    EXPECT_TRUE(poses.empty());
    behavior.hold(PetPose::crouch, 10);
    behavior.clearPose();
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_EQ(poses, (std::vector<std::optional<PetPose>>{PetPose::crouch, std::nullopt}));
}

TEST_F(PetBehaviorTest, UnusualDurationsNeitherHangNorCrash)
{
    behavior.hold(PetPose::crouch, std::numeric_limits<double>::quiet_NaN());
    scheduler.advance(0);
    EXPECT_FALSE(behavior.pose());
    behavior.hold(PetPose::crouch, -4);
    scheduler.advance(0);
    EXPECT_FALSE(behavior.pose());
    behavior.hold(PetPose::crouch, std::numeric_limits<double>::infinity());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_EQ(behavior.pose(), PetPose::crouch);
}

TEST_F(PetBehaviorTest, AMoodThatNoLongerMatchesTheHeldPoseClearsIt)
{
    behavior.hold(PetPose::lie, 30);
    feed(150, 0);
    feed(150, 6);  // rises to warm
    EXPECT_EQ(behavior.mood(), ThermalMood::warm);
    EXPECT_FALSE(behavior.pose());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(PetBehaviorTest, TheShowerPoseStaysWhileTheMoodStaysOverload)
{
    feed(700, 0);
    feed(700, 3);
    ASSERT_EQ(behavior.mood(), ThermalMood::overload);
    behavior.hold(PetPose::shower);
    feed(700, 6);
    feed(700, 9);
    EXPECT_EQ(behavior.pose(), PetPose::shower);
    behavior.hold(PetPose::crouch);
    feed(700, 12);
    EXPECT_FALSE(behavior.pose());
}

TEST_F(PetBehaviorTest, APendingReleaseDiesWithTheStore)
{
    {
        PetBehavior shortLived(scheduler, random, clock);
        shortLived.hold(PetPose::cat, 5);
        EXPECT_EQ(scheduler.pendingCount(), 1u);
    }
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

}  // namespace
}  // namespace pellwick

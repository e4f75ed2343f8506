/*
 * Drives the engine's sampling loop one step at a time and checks what it shows, remembers and
 * hands to the companion. In the loop tests a sleep runs out on the fake scheduler, which puts a
 * sampling in the manual dispatcher, and completing that sampling updates the engine and schedules
 * the next sleep. Late results are made by taking a sampling first and delivering it after a pause
 * or restart. The last two tests bypass the loop and feed samples straight to `consume`. `make()`
 * has to come first, since it creates both the engine and the dispatcher.
 */
#include "engine_fixture.h"

#include <cmath>
#include <limits>

namespace pellwick::testing {
namespace {

class LoopTest : public EngineTest {
protected:
    // The default script adds up to 90 + 10 = 100, so the totals checked below also show that the
    // engine's own process counts towards the total.
    LoopTest() { sampling.set({proc(10, 90), proc(ownPID, 10)}); }

    // Lets the pending sleep run out and the sampling it starts finish.
    void nextTick()
    {
        // Needs a sleep to be pending, so the first sampling after `make()` or `start()` must be
        // completed before this is called. A failed assertion here leaves only this helper, and
        // the test goes on.
        ASSERT_EQ(scheduler.pendingCount(), 1u);
        scheduler.advance(scheduler.nextDelay());
        ASSERT_EQ(dispatcher->pending.size(), 1u);
        dispatcher->complete();
    }
};

TEST_F(LoopTest, SamplesAtOnceThenAfterEveryInterval)
{
    make();
    EXPECT_EQ(dispatcher->pending.size(), 1u);  // no sleep before the first sample
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    dispatcher->complete();
    EXPECT_EQ(engine->lastUpdated(), T0);
    EXPECT_EQ(engine->totalCPU(), 100);
    EXPECT_EQ(scheduler.nextDelay(), 3);
    nextTick();
    EXPECT_EQ(engine->lastUpdated(), T0 + 3);
    settings.setSamplingInterval(10);  // read afresh before each sleep
    // The sleep already scheduled keeps its 3 s, so this tick still lands at T0 + 6; only the one
    // after it waits 10 s.
    nextTick();
    EXPECT_EQ(engine->lastUpdated(), T0 + 6);
    EXPECT_EQ(scheduler.nextDelay(), 10);
    EXPECT_EQ(handoff.calls.size(), 3u * 4u);
}

TEST_F(LoopTest, OneGuardedIntervalForTheSleepAndTheMaximumGap)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double stored;
        double interval;
    } cases[] = {{3, 3}, {0.5, 1}, {-5, 1}, {0, 1}, {nan, 1}, {-inf, 1}, {inf, 3600}, {1e300, 3600}, {90, 90}};
    make();
    dispatcher->complete();
    for (const Case& c : cases) {
        settings.setSamplingInterval(c.stored);
        EXPECT_EQ(engine->loopInterval(), c.interval) << c.stored;
        EXPECT_EQ(engine->maximumGap(), 2 * c.interval) << c.stored;
        // This uses up the sleep scheduled under the previous case; the one it schedules next is
        // the first to carry this case's interval.
        nextTick();
        EXPECT_EQ(scheduler.nextDelay(), c.interval) << c.stored;
    }
}

TEST_F(LoopTest, ASampleArrivingAfterPauseIsDropped)
{
    make();
    dispatcher->complete();
    const auto rows = engine->processes();
    scheduler.advance(3);  // the next sampling is under way
    sampling.set({proc(11, 300)});
    // The 300% reading is taken before the pause and delivered after it, so a total of 300 below
    // would mean the late result was applied.
    auto late = dispatcher->takeNow();
    engine->pause();
    late();
    EXPECT_EQ(engine->processes(), rows);
    EXPECT_EQ(engine->totalCPU(), 100);
    EXPECT_EQ(engine->lastUpdated(), T0);
    EXPECT_EQ(scheduler.pendingCount(), 0u);  // the loop has stopped
    // Pausing keeps the history; only a failed sampling clears it.
    EXPECT_TRUE(engine->history(10));
    EXPECT_EQ(handoff.calls.size(), 4u);  // only the first tick reached the companion
    EXPECT_TRUE(engine->isPaused());
}

TEST_F(LoopTest, ARestartDropsTheSamplingOfTheLoopItReplaced)
{
    make();
    sampling.set({proc(11, 300)});
    // Taking the sampling removes it from the queue, so the one pending after `start()` can only
    // be the new loop's.
    auto stale = dispatcher->takeNow();
    engine->start();  // samples again at once
    ASSERT_EQ(dispatcher->pending.size(), 1u);
    sampling.set({proc(12, 50)});
    dispatcher->complete();
    EXPECT_EQ(engine->totalCPU(), 50);
    stale();  // arrives last: dropped, and it does not start a second loop
    EXPECT_EQ(engine->totalCPU(), 50);
    // The single sleep is the one scheduled after the 50% sample; a second would mean two loops
    // running side by side.
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    EXPECT_FALSE(engine->history(11));
}

TEST_F(LoopTest, PauseAndStartFromEitherState)
{
    make();
    engine->pause();
    engine->pause();
    EXPECT_TRUE(engine->isPaused());
    dispatcher->complete();  // the sampling begun before the pause
    EXPECT_FALSE(engine->lastUpdated());
    // The dropped sampling must not schedule a sleep either, or the loop would go on while paused.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    engine->start();
    EXPECT_FALSE(engine->isPaused());
    dispatcher->complete();
    EXPECT_EQ(engine->lastUpdated(), T0);
    EXPECT_EQ(scheduler.pendingCount(), 1u);
}

TEST_F(LoopTest, ASamplingFailureShowsItsTextForgetsTheHistoryAndKeepsTheRows)
{
    make();
    dispatcher->complete();
    const auto rows = engine->processes();
    sampling.fail(QStringLiteral("ps: broken"));
    nextTick();
    ASSERT_TRUE(engine->errorMessage());
    EXPECT_TRUE(engine->errorMessage()->contains(QStringLiteral("ps: broken"))) << engine->errorMessage()->toStdString();
    EXPECT_FALSE(engine->history(10));
    EXPECT_EQ(engine->processes(), rows);
    EXPECT_EQ(engine->totalCPU(), 100);
    // The clock is at T0 + 3 by now: a failure does not count as an update, so the time keeps
    // matching the rows still shown.
    EXPECT_EQ(engine->lastUpdated(), T0);
    EXPECT_EQ(handoff.calls.size(), 4u);  // no hand-off after a failure
    EXPECT_EQ(scheduler.pendingCount(), 1u);  // tries again after the usual sleep

    sampling.set({proc(10, 90)});
    nextTick();
    EXPECT_FALSE(engine->errorMessage());
    EXPECT_EQ(engine->history(10)->secondsAboveThreshold, 0);  // counting starts over
}

// Unlike a late success, a late failure is applied while paused: the error appears and the history
// goes, but no new sleep is scheduled.
TEST_F(LoopTest, AFailureArrivingAfterPauseStillShowsAndForgets)
{
    make();
    dispatcher->complete();
    scheduler.advance(3);
    sampling.fail(QStringLiteral("ps: gone"));
    auto late = dispatcher->takeNow();
    engine->pause();
    late();
    EXPECT_TRUE(engine->errorMessage());
    EXPECT_FALSE(engine->history(10));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(LoopTest, TheLoopEndsWithTheEngine)
{
    make();
    dispatcher->complete();
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    // The dispatcher was handed over to the engine, so the fixture's `dispatcher` pointer must not
    // be used after this.
    engine.reset();
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(EngineTest, TheCompanionGetsTheTotalInOrderWithItsBonus)
{
    settings.setCharacterStages(*CharacterStages::make(50, 150, 250), {2, 3, 4});
    settings.setCharacterStyle(MuseCharacter::rose);
    settings.setSamplingInterval(4);
    make();
    tick(0, {proc(10, 100), proc(ownPID, 60)});
    EXPECT_EQ(handoff.calls, (std::vector<std::string>{"growth", "behavior", "dressup", "gifts"}));
    // 100 + 60 lies between the second and third stage limits, 150 and 250.
    EXPECT_EQ(handoff.mood, ThermalMood::hot);  // 160 with the user's stages
    EXPECT_EQ(handoff.character, MuseCharacter::rose);
    EXPECT_EQ(handoff.totals, std::vector<double>{160});
    EXPECT_EQ(handoff.stages, *CharacterStages::make(50, 150, 250));
    // Growth, dressup and gifts each get twice the 4 s interval; behavior is given no gap, hence
    // three gaps but four times.
    EXPECT_EQ(handoff.gaps, (std::vector<double>{8, 8, 8}));
    EXPECT_EQ(handoff.times, (std::vector<double>{T0, T0, T0, T0}));

    struct Case {
        int streak;
        bool coolDown;
        bool coolDownByThisTick;
        // A streak of at least 3 days and a finished cool-down add 0.1 each; a streak of 7 still
        // adds only 0.1. In the last case the mission completes during `tickGrowth`, so 0.2 is
        // reached only if the bonus is worked out after that call.
        double bonus;
    } cases[] = {{2, false, false, 0}, {3, false, false, 0.1}, {2, true, false, 0.1}, {3, true, false, 0.2},
                 {7, false, true, 0.2}};
    for (const Case& c : cases) {
        handoff.streakDays = c.streak;
        handoff.coolDownDone = c.coolDown;
        // The hook refers to this pass's `c`, so each pass must replace it before ticking.
        handoff.onGrowth = [&] {
            if (c.coolDownByThisTick)
                handoff.coolDownDone = true;
        };
        tick(1, {});
        EXPECT_DOUBLE_EQ(handoff.bonuses.back(), c.bonus) << c.streak << " " << c.coolDown;
    }
}

TEST_F(EngineTest, ATickWithoutSamplesStillHandsOverACalmZero)
{
    make();
    tick(0, {});
    EXPECT_EQ(handoff.totals, std::vector<double>{0});
    EXPECT_EQ(handoff.mood, ThermalMood::cool);
    EXPECT_EQ(handoff.calls.size(), 4u);
}

}  // namespace
}  // namespace pellwick::testing

// Tests of the companion's mood state machine over scripted readings.
#include "companion/pet_behavior_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace pellwick {
namespace {

using Event = std::optional<PetBehaviorEvent>;
using PetBehaviorRules::step;

constexpr double T = 1'700'000'000.0;
constexpr auto cool = ThermalMood::cool;
constexpr auto warm = ThermalMood::warm;
constexpr auto hot = ThermalMood::hot;
constexpr auto overload = ThermalMood::overload;
constexpr auto startled = PetBehaviorEvent::startled;
constexpr auto relieved = PetBehaviorEvent::relieved;
constexpr auto idle = PetBehaviorEvent::idle;
constexpr auto hotSpell = PetBehaviorEvent::hotSpell;

const char* name(ThermalMood m)
{
    switch (m) {
    case ThermalMood::cool: return "cool";
    case ThermalMood::warm: return "warm";
    case ThermalMood::hot: return "hot";
    case ThermalMood::overload: return "overload";
    }
    return "?";
}

std::string name(Event e)
{
    if (!e)
        return "none";
    switch (*e) {
    case PetBehaviorEvent::startled: return "startled";
    case PetBehaviorEvent::relieved: return "relieved";
    case PetBehaviorEvent::idle: return "idle";
    case PetBehaviorEvent::hotSpell: return "hotSpell";
    }
    return "?";
}

// One reading at T + at seconds and what the machine shows after it.
struct Reading {
    double at;
    double cpu;
    ThermalMood mood;
    Event event = std::nullopt;
};

struct Script {
    const char* title;
    PetBehaviorState start;
    std::vector<Reading> readings;
};

PetBehaviorState running(double smoothed, ThermalMood mood = cool, ThermalMood peak = cool)
{
    PetBehaviorState s;
    s.smoothed = smoothed;
    s.lastSample = T - 5;
    s.mood = mood;
    s.peak = peak;
    return s;
}

template <typename F>
PetBehaviorState with(PetBehaviorState s, F change)
{
    change(s);
    return s;
}

void play(const Script& script)
{
    SCOPED_TRACE(script.title);
    PetBehaviorState state = script.start;
    for (const Reading& r : script.readings) {
        const auto [next, event] = step(state, r.cpu, {100, 300, 600}, T + r.at, 540);
        EXPECT_EQ(name(next.mood), std::string(name(r.mood))) << "at +" << r.at << " cpu " << r.cpu;
        EXPECT_EQ(name(event), name(r.event)) << "at +" << r.at << " cpu " << r.cpu;
        state = next;
    }
}

TEST(PetBehaviorRules, ScriptedReadingsGiveTheHeldMoodAndEvents)
{
    const std::vector<Script> scripts = {
        {"the first sample never startles, however high", PetBehaviorState{}, {{0, 1000, cool}}},
        {"a jump to 1.6 x smoothed + 40 and above warm startles", running(20), {{0, 100, cool, startled}}},
        {"just below the jump rule", running(50), {{0, 119.9, cool}}},
        {"a jump below warm never startles", running(0), {{0, 99, cool}}},
        {"599 s after the last startle is too soon",
         with(running(20), [](auto& s) { s.lastStartle = T - 599; }), {{0, 100, cool}}},
        {"600 s after the last startle is enough",
         with(running(20), [](auto& s) { s.lastStartle = T - 600; }), {{0, 100, cool, startled}}},
        {"raw overload 3 s apart forces overload from cool, before the smoothed value gets there",
         running(50), {{0, 600, cool, startled}, {2, 600, cool}, {3, 600, overload}}},
        {"raw overload interrupted restarts its clock",
         with(running(300, hot, hot), [](auto& s) { s.lastStartle = T; }),
         {{0, 600, hot}, {2, 590, hot}, {4, 600, hot}, {6, 600, hot}, {7, 600, overload}}},
        {"a higher target waits 6 s and then rises straight to the target",
         with(running(400), [](auto& s) { s.lastStartle = T; }), {{0, 400, cool}, {3, 400, cool}, {6, 400, hot}}},
        {"a sample whose target is not higher resets the wait",
         with(running(105), [](auto& s) { s.lastStartle = T; }),
         {{0, 105, cool}, {3, 0, cool}, {6, 200, cool}, {9, 110, cool}, {12, 110, warm}}},
        {"hot above 90% of its edge stays hot", running(280, hot, hot), {{0, 280, hot}, {30, 280, hot}}},
        {"a fall below the margin drops one level after 20 s, then another 20 s to cool",
         running(260, hot, hot),
         {{0, 0, hot}, {15, 0, hot}, {20, 0, warm}, {25, 0, warm}, {40, 0, warm}, {45, 0, cool, relieved}}},
        {"back to cool after a warm peak is no relief",
         with(running(50, warm, warm), [](auto& s) { s.pendingDown = T - 20; }), {{0, 50, cool}}},
        {"back to cool after a hot peak is a relief",
         with(running(50, warm, hot), [](auto& s) { s.pendingDown = T - 20; }), {{0, 50, cool, relieved}}},
        {"a startle in the same step wins over relief",
         with(running(50, warm, hot), [](auto& s) { s.pendingDown = T - 20; }), {{0, 120, cool, startled}}},
        {"one hot spell per overload stage, 60 s in",
         running(700, overload, overload),
         {{0, 700, overload}, {50, 700, overload}, {60, 700, overload, hotSpell}, {70, 700, overload},
          {130, 700, overload}}},
        {"leaving overload and coming back starts a new stage with its own hot spell",
         with(running(500, overload, overload),
              [](auto& s) {
                  s.pendingDown = T - 20;
                  s.overloadStageSince = T - 100;
                  s.hotSpellDone = true;
                  s.lastStartle = T;
              }),
         {{0, 500, hot}, {5, 700, hot}, {8, 700, overload}, {67, 700, overload}, {68, 700, overload, hotSpell}}},
        {"cool from launch: the first idle comes 360 s after the first sample",
         PetBehaviorState{},
         {{0, 0, cool}, {300, 0, cool}, {359, 0, cool}, {360, 0, cool, idle}, {600, 0, cool}, {899, 0, cool},
          {900, 0, cool, idle}}},
        {"after a return to cool the next idle waits for the gap from the return",
         with(running(50, warm, warm), [](auto& s) { s.pendingDown = T - 20; }),
         {{0, 50, cool}, {360, 50, cool}, {480, 50, cool}, {540, 50, cool, idle}}},
    };
    for (const Script& script : scripts)
        play(script);
}

TEST(PetBehaviorRules, SmoothingFollowsTheTimeBetweenSamples)
{
    // The first sample takes the reading as it is.
    EXPECT_EQ(step({}, 250, {}, T).state.smoothed, 250);

    struct Case {
        double lastSampleOffset;
        double expected;
    } cases[] = {
        {-15, 100 * (1 - std::exp(-1.0))},  // one time constant
        {-3600, 100 * (1 - std::exp(-4.0))},  // a long gap counts as 60 s
        {+10, 0},                            // a clock that ran backwards counts as no time
        {0, 0},
    };
    for (const Case& c : cases) {
        PetBehaviorState s;
        s.lastSample = T + c.lastSampleOffset;
        EXPECT_NEAR(step(s, 100, {}, T).state.smoothed, c.expected, 1e-9) << c.lastSampleOffset;
    }
}

TEST(PetBehaviorRules, PendingTimesAreClearedWhenTheTargetHoldsOrTheFallIsShallow)
{
    PetBehaviorState s = running(280, hot, hot);
    s.pendingDown = T - 10;
    s.pendingUp = T - 10;
    const auto shallow = step(s, 280, {100, 300, 600}, T).state;  // target warm, 280 >= 270
    EXPECT_EQ(shallow.mood, hot);
    EXPECT_FALSE(shallow.pendingDown);
    EXPECT_FALSE(shallow.pendingUp);
}

TEST(PetBehaviorRules, LowerEdges)
{
    const PetBehaviorRules::Thresholds t{120, 340, 700};
    EXPECT_EQ(PetBehaviorRules::lowerEdge(cool, t), 0);
    EXPECT_EQ(PetBehaviorRules::lowerEdge(warm, t), 120);
    EXPECT_EQ(PetBehaviorRules::lowerEdge(hot, t), 340);
    EXPECT_EQ(PetBehaviorRules::lowerEdge(overload, t), 700);
}

// A steady reading exactly at the overload threshold, after a quiet spell, makes the held
// mood flicker once: the raw reading forces overload after 3 s while the smoothed reading
// is still far below, the fall rule then drops her to hot after 20 s below 90% of the
// overload edge, and the still-running raw clock forces overload again on the next sample.
// Only once the smoothed reading reaches 90% of the threshold does she stay. The flicker
// also restarts the overload stage, which delays the hot spell.
TEST(PetBehaviorRules, SteadyReadingAtTheOverloadThresholdFlickersOnceOnTheWayUp)
{
    PetBehaviorState s = running(0);
    s.lastSample = T - 3;
    std::vector<ThermalMood> moods;
    std::vector<std::pair<double, PetBehaviorEvent>> events;
    for (int i = 0; i <= 40; ++i) {  // every 3 s, the default sampling interval
        const double now = T + 3.0 * i;
        const auto [next, event] = step(s, 600, {100, 300, 600}, now);
        moods.push_back(next.mood);
        if (event)
            events.emplace_back(3.0 * i, *event);
        s = next;
    }
    std::vector<ThermalMood> expected(41, overload);
    expected[0] = cool;  // the raw clock starts
    expected[9] = hot;   // T+27: 21 s below 540 since T+6
    EXPECT_EQ(moods, expected);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], std::make_pair(0.0, startled));
    EXPECT_EQ(events[1], std::make_pair(90.0, hotSpell));  // 60 s into the second stage, not the first
}

}  // namespace
}  // namespace pellwick

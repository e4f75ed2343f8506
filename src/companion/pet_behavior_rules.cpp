// The companion's mood state machine as a pure step, for her behaviour store.
#include "companion/pet_behavior_rules.h"

#include <algorithm>
#include <cmath>

namespace pellwick::PetBehaviorRules {

namespace {

int level(ThermalMood mood)
{
    return static_cast<int>(mood);
}

ThermalMood oneLevelDown(ThermalMood mood)
{
    switch (mood) {
    case ThermalMood::overload: return ThermalMood::hot;
    case ThermalMood::hot: return ThermalMood::warm;
    case ThermalMood::warm:
    case ThermalMood::cool: return ThermalMood::cool;
    }
    return ThermalMood::cool;
}

}  // namespace

double lowerEdge(ThermalMood mood, const Thresholds& t)
{
    switch (mood) {
    case ThermalMood::cool: return 0;
    case ThermalMood::warm: return t.warm;
    case ThermalMood::hot: return t.hot;
    case ThermalMood::overload: return t.overload;
    }
    return 0;
}

StepResult step(const PetBehaviorState& s, double cpu, const Thresholds& t, double now, double idleGap)
{
    PetBehaviorState n = s;
    std::optional<PetBehaviorEvent> event;
    bool startled = false;

    // 1-2. Exponential smoothing over the time since the previous sample; a clock that ran
    // backwards counts as no time, a long gap (sleep, pause) as one minute.
    if (!s.lastSample) {
        n.smoothed = cpu;
    } else {
        double dt = now - *s.lastSample;
        dt = std::isnan(dt) ? 0.0 : std::clamp(dt, 0.0, maximumStepSeconds);
        const double alpha = 1.0 - std::exp(-dt / smoothingSeconds);
        n.smoothed = s.smoothed + (cpu - s.smoothed) * alpha;
    }
    n.lastSample = now;

    // 3.
    const ThermalMood target = ThermalMoods::from(n.smoothed, t.warm, t.hot, t.overload);

    // 4. Startle: a jump far above the smoothed reading, never on the very first sample.
    if (cpu >= t.warm && cpu >= startleFactor * s.smoothed + startleMargin && now - s.lastStartle >= startleCooldown && s.lastSample) {
        event = PetBehaviorEvent::startled;
        n.lastStartle = now;
        startled = true;
    }

    // 5. How long the raw reading has stayed at or above overload.
    if (cpu >= t.overload) {
        if (!n.overloadSince)
            n.overloadSince = now;
    } else {
        n.overloadSince.reset();
    }

    // 6. Mood change.
    if (n.overloadSince && now - *n.overloadSince >= overloadHold && n.mood != ThermalMood::overload) {
        n.mood = ThermalMood::overload;
        n.pendingUp.reset();
        n.pendingDown.reset();
    } else if (level(target) > level(n.mood)) {
        n.pendingDown.reset();
        if (!n.pendingUp)
            n.pendingUp = now;
        if (now - *n.pendingUp >= riseHold) {
            n.mood = target;
            n.pendingUp.reset();
        }
    } else if (target == n.mood) {
        n.pendingUp.reset();
        n.pendingDown.reset();
    } else if (n.smoothed < fallMargin * lowerEdge(n.mood, t)) {
        n.pendingUp.reset();
        if (!n.pendingDown)
            n.pendingDown = now;
        if (now - *n.pendingDown >= fallHold) {
            n.mood = oneLevelDown(n.mood);
            n.pendingDown.reset();
        }
    } else {
        n.pendingUp.reset();
        n.pendingDown.reset();
    }

    // 7.
    if (level(n.mood) > level(n.peak))
        n.peak = n.mood;

    // 8. One hot-spell event per overload stage.
    if (n.mood == ThermalMood::overload) {
        if (!n.overloadStageSince)
            n.overloadStageSince = now;
        if (!startled && !n.hotSpellDone && now - *n.overloadStageSince >= hotSpellAfter) {
            n.hotSpellDone = true;
            event = PetBehaviorEvent::hotSpell;
        }
    } else {
        n.overloadStageSince.reset();
        n.hotSpellDone = false;
    }

    // 9. Calm and idle.
    if (n.mood == ThermalMood::cool) {
        if (s.mood != ThermalMood::cool) {
            if ((n.peak == ThermalMood::hot || n.peak == ThermalMood::overload) && !event)
                event = PetBehaviorEvent::relieved;
            n.peak = ThermalMood::cool;
            n.lastIdle = now;
        }
        if (!n.calmSince)
            n.calmSince = now;
        if (!event && now - *n.calmSince >= idleAfter && now - n.lastIdle >= idleGap) {
            n.lastIdle = now;
            event = PetBehaviorEvent::idle;
        }
    } else {
        n.calmSince.reset();
    }

    return {n, event};
}

}  // namespace pellwick::PetBehaviorRules

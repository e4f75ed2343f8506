// What the monitor hands the companion at the end of every successful tick. The monitor
// sits below the companion's stores, so the program's composition root implements this
// over the real stores; the engine keeps the order and the arithmetic of the hand-off.
#pragma once

#include "core/character_stages.h"
#include "core/muse_character.h"
#include "core/thermal_mood.h"

namespace pellwick {

class CompanionHandoff {
public:
    virtual ~CompanionHandoff() = default;

    // Called in this order, each once per tick; times are seconds since the Unix epoch and
    // `maximumGap` is the longest pause between ticks that still counts as time together.
    virtual void tickGrowth(ThermalMood mood, MuseCharacter character, double maximumGap, double now) = 0;
    virtual void updateBehavior(double totalCPU, const CharacterStages& stages, double now) = 0;
    virtual void tickDressup(double maximumGap, double now) = 0;
    // Read after tickGrowth, so they include what this tick's growth update changed.
    virtual int growthStreakDays() const = 0;
    virtual bool coolDownMissionCompleted() const = 0;
    virtual void tickGifts(double maximumGap, double now, double bonus) = 0;
};

}  // namespace pellwick

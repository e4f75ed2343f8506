// The monitor's hand-off to the companion, wired to the stores above the monitor: the
// behaviour store directly, the growth, dress-up and gift stores through the calls the
// composition root installs (each does nothing until installed).
#pragma once

#include "companion/pet_behavior.h"
#include "monitor/companion_handoff.h"


#include <functional>

namespace pellwick {

class DressupStore;
class GiftStore;
class GrowthStore;

class CompanionStoresHandoff : public CompanionHandoff {
public:
    explicit CompanionStoresHandoff(PetBehavior& behavior = PetBehavior::shared()) : behavior_(behavior) {}

    // Installs the growth store's tick and the two figures of the gift bonus it keeps.
    void connectGrowth(GrowthStore& growth);
    void connectDressup(DressupStore& dressup);
    // The gift store draws its own roll.
    void connectGifts(GiftStore& gifts);
    // The program's own growth, dress-up and gift stores.
    void connectSharedStores();

    std::function<void(ThermalMood mood, MuseCharacter character, double maximumGap, double now)> growthTick;
    std::function<int()> streakDays;
    std::function<bool()> coolDownCompleted;
    std::function<void(double maximumGap, double now)> dressupTick;
    std::function<void(double maximumGap, double now, double bonus)> giftTick;

    void tickGrowth(ThermalMood mood, MuseCharacter character, double maximumGap, double now) override
    {
        if (growthTick)
            growthTick(mood, character, maximumGap, now);
    }
    void updateBehavior(double totalCPU, const CharacterStages& stages, double now) override
    {
        behavior_.update(totalCPU, stages.warm(), stages.hot(), stages.overload(), now);
    }
    void tickDressup(double maximumGap, double now) override
    {
        if (dressupTick)
            dressupTick(maximumGap, now);
    }
    int growthStreakDays() const override { return streakDays ? streakDays() : 0; }
    bool coolDownMissionCompleted() const override { return coolDownCompleted && coolDownCompleted(); }
    void tickGifts(double maximumGap, double now, double bonus) override
    {
        if (giftTick)
            giftTick(maximumGap, now, bonus);
    }

private:
    PetBehavior& behavior_;
};

}  // namespace pellwick

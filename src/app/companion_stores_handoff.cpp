// The monitor's hand-off to the companion's growth, dress-up and gift stores: the calls it
// installs for them, for the running program's model and for tests' own stores.
#include "app/companion_stores_handoff.h"

#include "growth/dressup_store.h"
#include "growth/gift_store.h"
#include "growth/growth_store.h"

#include <algorithm>
#include <limits>

namespace pellwick {

void CompanionStoresHandoff::connectGrowth(GrowthStore& growth)
{
    GrowthStore* store = &growth;
    growthTick = [store](ThermalMood mood, MuseCharacter character, double maximumGap, double now) {
        store->tick(mood, character, maximumGap, now);
    };
    streakDays = [store] {
        const std::int64_t days = store->state().streakDays;
        return static_cast<int>(std::clamp<std::int64_t>(days, 0, std::numeric_limits<int>::max()));
    };
    coolDownCompleted = [store] { return store->state().completedMissions.count(GrowthMission::coolDown) > 0; };
}

void CompanionStoresHandoff::connectDressup(DressupStore& dressup)
{
    DressupStore* store = &dressup;
    dressupTick = [store](double maximumGap, double now) { store->tick(maximumGap, now); };
}

void CompanionStoresHandoff::connectGifts(GiftStore& gifts)
{
    GiftStore* store = &gifts;
    giftTick = [store](double maximumGap, double now, double bonus) { store->tick(maximumGap, now, std::nullopt, bonus); };
}

void CompanionStoresHandoff::connectSharedStores()
{
    connectGrowth(GrowthStore::shared());
    connectDressup(DressupStore::shared());
    connectGifts(GiftStore::shared());
}

}  // namespace pellwick

// The stores the companion pages read and change, the shared ones or a test's own; for the
// companions, growth and dress-up pages.
#include "settings_window/companion_page_stores.h"

#include "art/character_artwork_store.h"
#include "art/pet_outfit_store.h"
#include "growth/dressup_store.h"
#include "growth/gift_store.h"
#include "growth/growth_store.h"
#include "platform/clock.h"

namespace pellwick {

CompanionPageStores CompanionPageStores::shared()
{
    return CompanionPageStores{GrowthStore::shared(),    GiftStore::shared(),
                               DressupStore::shared(),   PetOutfitStore::shared(),
                               CharacterArtworkStore::shared(), SystemClock::shared()};
}

}  // namespace pellwick

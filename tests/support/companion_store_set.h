// The companion's stores wired to one another as the running program wires its shared ones
// (growth, gifts, dress-up colours, outfit choices and the pictures), over the user defaults,
// clock and roll a test or a benchmark gives.
#pragma once

#include "art/character_artwork_store.h"
#include "art/pet_outfit_store.h"
#include "growth/dressup_store.h"
#include "growth/event_hub.h"
#include "growth/gift_store.h"
#include "growth/growth_store.h"
#include "growth/item_id.h"
#include "platform/resource_bundle.h"
#include "settings_window/companion_page_stores.h"

#include <memory>

namespace pellwick::testing {

struct CompanionStoreSet {
    CompanionStoreSet(KeyValueStore& defaults, Clock& clock, Random& random, EventHub& hub) : clock(clock)
    {
        growth = std::make_unique<GrowthStore>(defaults, clock, &hub);
        gifts = std::make_unique<GiftStore>(
            defaults, clock, random,
            [](PetOutfit o) {
                return FolderResourceBundle::shared().contains(PetOutfits::spriteResource(o, MuseCharacter::blonde, 0),
                                                               QStringLiteral("png"));
            },
            [this] { return growth->progress(MuseCharacter::blonde).level; }, [] { return 0.0; });
        dressup = std::make_unique<DressupStore>(
            defaults, false, [this] { return growth->progress(MuseCharacter::blonde).level; },
            [this](const DressupItem& item) { return gifts->owns(GiftStore::item(item.id())); }, hub);
        outfits = std::make_unique<PetOutfitStore>(
            defaults, [this](MuseCharacter c) { return growth->progress(c).level; },
            [this](PetOutfit o) { return gifts->owns(GiftStore::item(ItemIds::outfit(o))); });
        artwork = std::make_unique<CharacterArtworkStore>(
            FolderResourceBundle::shared(), [this](MuseCharacter c) { return outfits->outfit(c); },
            [this] { return dressup->look(); }, &hub);
    }
    CompanionStoreSet(const CompanionStoreSet&) = delete;
    CompanionStoreSet& operator=(const CompanionStoreSet&) = delete;

    CompanionPageStores pageStores() { return CompanionPageStores{*growth, *gifts, *dressup, *outfits, *artwork, clock}; }

    Clock& clock;
    std::unique_ptr<GrowthStore> growth;
    std::unique_ptr<GiftStore> gifts;
    std::unique_ptr<DressupStore> dressup;
    std::unique_ptr<PetOutfitStore> outfits;
    std::unique_ptr<CharacterArtworkStore> artwork;
};

}  // namespace pellwick::testing

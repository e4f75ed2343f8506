// The stores the companion pages of the settings window read and change: progression, gifts,
// the wardrobe's colours, the outfit choices, the pictures and the clock that decides which
// day it is. The running program hands the shared ones; tests build their own.
#pragma once

namespace pellwick {

class CharacterArtworkStore;
class Clock;
class DressupStore;
class GiftStore;
class GrowthStore;
class PetOutfitStore;

struct CompanionPageStores {
    GrowthStore& growth;
    GiftStore& gifts;
    DressupStore& dressup;
    PetOutfitStore& outfits;
    CharacterArtworkStore& artwork;
    Clock& clock;

    // The program's process-wide stores and the system clock.
    static CompanionPageStores shared();
};

}  // namespace pellwick

// The companion's outfits: identifiers, names, unlock rules and the names of every picture
// drawn in each outfit.
#pragma once

#include "core/muse_character.h"
#include "growth/gift_tier.h"

#include <QString>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace pellwick {

enum class PetOutfit {
    classic,
    coral,
    navy,
    campus,
    lace,
    knit,
    nurse,
    pleats,
    teacher,
    office,
    attendant,
    halter,
    maid,
    satin,
    offshoulder,
    lemon,
    roselace,
    velvet,
    redcarpet,
    champagne,
};

namespace PetOutfits {
// A level no companion reaches: gift outfits are never unlocked by growth.
inline constexpr std::int64_t maxLevel = std::numeric_limits<std::int64_t>::max();

const std::vector<PetOutfit>& allCases();  // declaration order, the order of every outfit list
QString rawValue(PetOutfit outfit);        // the case name; also the id
inline QString id(PetOutfit outfit) { return rawValue(outfit); }
std::optional<PetOutfit> fromRawValue(const QString& raw);  // exact match only
QString displayName(PetOutfit outfit);
std::int64_t level(PetOutfit outfit);  // 1 for the three free outfits, maxLevel otherwise
bool isPremium(PetOutfit outfit);      // the gift outfits: worn only once received
// The tier in which surprise gifts offer the outfit; none for the three free outfits.
std::optional<GiftTier> giftTier(PetOutfit outfit);
// The level at which earlier versions unlocked the outfit by growth (campus to satin), read
// from the growth rewards; the gift store hands such outfits over as gifts.
std::optional<int> legacyLevel(PetOutfit outfit);

// classic for every companion; every other outfit only for the first companion (blonde).
bool isOffered(PetOutfit outfit, MuseCharacter character);

// Picture names (PNG resources, no extension).
// The mood sheet: the character's own sheet for classic, otherwise the outfit's sheet
// whatever the character and pose.
QString spriteResource(PetOutfit outfit, MuseCharacter character, int pose);
QString walkResource(PetOutfit outfit);
QString directionalWalkResource(PetOutfit outfit, bool front);
QString motionSuffix(PetOutfit outfit);  // "" for classic, "-<raw>" otherwise
// The mood sheet of a non-classic outfit: one sheet of four mood columns per outfit.
QString outfitSheetResource(PetOutfit outfit);
}  // namespace PetOutfits

}  // namespace pellwick

// Everything about surprise gifts that is a rule rather than state: what a gift can be and
// its id, the gap between timed gifts, the odds of each tier, pity, rare picks, anniversary
// days, the catalogue of giftable items and how one is picked. Rolls come from the caller.
#pragma once

#include "growth/dressup_look.h"
#include "growth/gift_tier.h"
#include "growth/pet_outfit.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace pellwick {

// A gift: a wardrobe item, or the companion's heart when nothing is left to give.
struct GiftItem {
    struct Affection {
        bool operator==(const Affection&) const = default;
    };
    using Value = std::variant<PetOutfit, HairColor, ShoeColor, Affection>;

    Value value = Affection{};

    static GiftItem outfit(PetOutfit o) { return {o}; }
    static GiftItem hair(HairColor c) { return {c}; }
    static GiftItem shoe(ShoeColor c) { return {c}; }
    static GiftItem affection() { return {Affection{}}; }

    bool isAffection() const { return std::holds_alternative<Affection>(value); }
    // "outfit.<raw>", "hair.<raw>", "shoe.<raw>" or "affection".
    QString id() const;
    QString displayName() const;  // in the interface language of the call

    bool operator==(const GiftItem&) const = default;
};

using GiftCatalog = std::map<GiftTier, std::vector<GiftItem>>;

namespace GiftRules {
inline constexpr double sessionSeconds = 7200;
inline constexpr double checkSeconds = 1800;
inline constexpr double breakSeconds = 600;
inline constexpr double baseChance = 0.35;
inline constexpr int pity = 11;

// Seconds that must pass between two timed gifts.
double minimumGap(std::int64_t daysTogether, int level = 1);
int pityThreshold(int level);
int rarePicks(int level);  // 0 to 2
std::map<GiftTier, double> odds(std::int64_t daysTogether, int level = 1);
GiftTier tier(double roll, std::int64_t daysTogether, std::int64_t giftsSinceEpic, int level = 1);
std::optional<GiftTier> anniversary(std::int64_t day);

// Giftable items by tier: outfits (with art) first, then hair colours, then shoe colours.
// A tier without items has no entry.
GiftCatalog catalog(const std::function<bool(PetOutfit)>& hasArt);
// The item for a requested tier and the tier it was found in; the heart with the requested
// tier when every item is taken. The roll is clamped into [0, 1) before it indexes.
std::pair<GiftItem, GiftTier> pick(GiftTier tier, const std::function<bool(const GiftItem&)>& taken,
                                   const GiftCatalog& catalog, double roll);
}  // namespace GiftRules

}  // namespace pellwick

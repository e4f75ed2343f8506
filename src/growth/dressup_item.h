// Wardrobe items (one hair colour or one pair of shoes each), the reward boxes and the
// fixed rules of the box economy.
#pragma once

#include "growth/dressup_look.h"

#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellwick {

struct DressupItem {
    enum class Kind { hair, shoe };

    Kind kind = Kind::hair;
    HairColor hairColor = HairColor::blonde;  // meaningful for hair items
    ShoeColor shoeColor = ShoeColor::original;  // meaningful for shoe items

    static DressupItem hair(HairColor color) { return DressupItem{Kind::hair, color, ShoeColor::original}; }
    static DressupItem shoe(ShoeColor color) { return DressupItem{Kind::shoe, HairColor::blonde, color}; }
    // "hair.<raw>" or "shoe.<raw>"; anything else, outfits included, gives nothing.
    static std::optional<DressupItem> fromId(const QString& id);

    QString id() const;
    QString displayName() const;  // "머리색 · {0}" / "신발 · {0}"
    int level() const;
    DressupRarity rarity() const;
    bool isDefault() const;

    // Every hair item but the default in colour order, then every shoe item but the default.
    static const std::vector<DressupItem>& droppable();
    // Every item: the hair colours, then the shoe colours, defaults included.
    static const std::vector<DressupItem>& allItems();

    bool operator==(const DressupItem& other) const
    {
        return kind == other.kind && (kind == Kind::hair ? hairColor == other.hairColor : shoeColor == other.shoeColor);
    }
};

inline size_t qHash(const DressupItem& item, size_t seed = 0)
{
    const int colour = item.kind == DressupItem::Kind::hair ? static_cast<int>(item.hairColor)
                                                            : static_cast<int>(item.shoeColor);
    return ::qHashMulti(seed, static_cast<int>(item.kind), colour);
}

enum class DressupBox { work, surf, streak, weekly };

namespace DressupBoxes {
const std::vector<DressupBox>& allCases();
QString rawValue(DressupBox box);
std::optional<DressupBox> fromRawValue(const QString& raw);
QString title(DressupBox box);
bool isRare(DressupBox box);
}  // namespace DressupBoxes

// What opening a box gave: a new item, or shards for an item already owned.
struct DressupOpenResult {
    enum class Kind { item, shards };
    Kind kind = Kind::item;
    DressupItem item;
    int shardCount = 0;

    static DressupOpenResult newItem(DressupItem item) { return {Kind::item, item, 0}; }
    static DressupOpenResult shards(DressupItem item, int count) { return {Kind::shards, item, count}; }

    bool operator==(const DressupOpenResult& other) const
    {
        return kind == other.kind && item == other.item && (kind == Kind::item || shardCount == other.shardCount);
    }
};

namespace DressupRules {
inline constexpr double activeSecondsPerBox = 3600;
inline constexpr int workBoxesPerDay = 3;
inline constexpr std::uint64_t surfBytesPerDay = 500'000'000;
inline constexpr double idleLimit = 120;

int shardCost(DressupRarity rarity);        // common 6, rare 15
int duplicateShards(DressupRarity rarity);  // common 2, rare 5

double rareChance(DressupBox box);                // 0.5 streak and weekly, 0.2 work and surf
int workBoxes(double activeSeconds);              // whole hours, at most three; 0 for NaN
std::uint64_t byteDelta(std::uint64_t old, std::uint64_t current);  // wraps at 2^32 when old fits
// Rolls outside [0, 1) are clamped first, so any value picks a valid item.
DressupItem open(DressupBox box, double rarityRoll, double pickRoll);
}  // namespace DressupRules

}  // namespace pellwick

// The rules of surprise gifts (tiers, odds, pity, rare picks, anniversaries, catalogue), for the
// gift store and the gift book.
#include "growth/gift_rules.h"

#include "core/localization.h"
#include "growth/dressup_item.h"
#include "growth/item_id.h"
#include "growth/vessa_rewards.h"
#include "platform/random.h"

#include <algorithm>
#include <cmath>

namespace pellwick {

QString GiftItem::id() const
{
    struct Visitor {
        QString operator()(PetOutfit o) const { return ItemIds::outfit(o); }
        QString operator()(HairColor c) const { return ItemIds::hair(c); }
        QString operator()(ShoeColor c) const { return ItemIds::shoe(c); }
        QString operator()(Affection) const { return QStringLiteral("affection"); }
    };
    return std::visit(Visitor{}, value);
}

QString GiftItem::displayName() const
{
    struct Visitor {
        QString operator()(PetOutfit o) const { return PetOutfits::displayName(o); }
        QString operator()(HairColor c) const { return DressupItem::hair(c).displayName(); }
        QString operator()(ShoeColor c) const { return DressupItem::shoe(c).displayName(); }
        QString operator()(Affection) const { return L("베사의 마음"); }
    };
    return std::visit(Visitor{}, value);
}

namespace GiftRules {

double minimumGap(std::int64_t daysTogether, int level)
{
    const double base = daysTogether < 31 ? 144000.0 : daysTogether <= 90 ? 216000.0 : 302400.0;
    double factor = level >= VessaRewards::giftGapOne ? 0.85 : 1.0;
    if (level >= VessaRewards::giftGapTwo)
        factor *= 0.85;
    return base * factor;
}

int pityThreshold(int level)
{
    return level < VessaRewards::giftPity ? pity : 8;
}

int rarePicks(int level)
{
    return (level >= VessaRewards::rarePickOne ? 1 : 0) + (level >= VessaRewards::rarePickTwo ? 1 : 0);
}

std::map<GiftTier, double> odds(std::int64_t daysTogether, int level)
{
    std::map<GiftTier, double> o;
    if (daysTogether < 100)
        o = {{GiftTier::common, 0.70}, {GiftTier::fine, 0.22}, {GiftTier::epic, 0.06}, {GiftTier::rare, 0.02}};
    else
        o = {{GiftTier::common, 0.55}, {GiftTier::fine, 0.30}, {GiftTier::epic, 0.11}, {GiftTier::rare, 0.04}};
    if (level >= VessaRewards::giftOdds) {
        o[GiftTier::common] -= 0.06;
        o[GiftTier::fine] += 0.03;
        o[GiftTier::epic] += 0.03;
    }
    if (level >= VessaRewards::rarePickTwo) {
        o[GiftTier::common] -= 0.02;
        o[GiftTier::rare] += 0.02;
    }
    return o;
}

GiftTier tier(double roll, std::int64_t daysTogether, std::int64_t giftsSinceEpic, int level)
{
    const auto o = odds(daysTogether, level);
    GiftTier result = GiftTier::common;
    double total = 0;
    for (GiftTier t : {GiftTier::rare, GiftTier::epic, GiftTier::fine, GiftTier::common}) {
        const auto it = o.find(t);
        total += it == o.end() ? 0.0 : it->second;
        if (total > roll) {
            result = t;
            break;
        }
    }
    if (giftsSinceEpic >= pityThreshold(level) && result < GiftTier::rare)
        result = GiftTier::epic;
    return result;
}

std::optional<GiftTier> anniversary(std::int64_t day)
{
    if (day == 7 || day == 31)
        return GiftTier::epic;
    if (day == 100)
        return GiftTier::rare;
    if (day >= 365 && day % 365 == 0)
        return GiftTier::rare;
    return std::nullopt;
}

GiftCatalog catalog(const std::function<bool(PetOutfit)>& hasArt)
{
    GiftCatalog c;
    for (PetOutfit o : PetOutfits::allCases()) {
        const auto t = PetOutfits::giftTier(o);
        if (t && hasArt && hasArt(o))
            c[*t].push_back(GiftItem::outfit(o));
    }
    const auto& hair = HairColors::allCases();
    for (size_t i = 1; i < hair.size(); ++i)
        c[HairColors::rarity(hair[i]) == DressupRarity::rare ? GiftTier::fine : GiftTier::common].push_back(
            GiftItem::hair(hair[i]));
    const auto& shoes = ShoeColors::allCases();
    for (size_t i = 1; i < shoes.size(); ++i)
        c[ShoeColors::rarity(shoes[i]) == DressupRarity::rare ? GiftTier::fine : GiftTier::common].push_back(
            GiftItem::shoe(shoes[i]));
    return c;
}

std::pair<GiftItem, GiftTier> pick(GiftTier tier, const std::function<bool(const GiftItem&)>& taken,
                                   const GiftCatalog& catalog, double roll)
{
    // The requested tier, then the lower ones downwards, then the higher ones upwards.
    std::vector<GiftTier> order{tier};
    for (int t = static_cast<int>(tier) - 1; t >= 0; --t)
        order.push_back(static_cast<GiftTier>(t));
    for (int t = static_cast<int>(tier) + 1; t <= 3; ++t)
        order.push_back(static_cast<GiftTier>(t));

    for (GiftTier t : order) {
        const auto it = catalog.find(t);
        if (it == catalog.end())
            continue;
        std::vector<GiftItem> candidates;
        for (const GiftItem& item : it->second)
            if (!taken || !taken(item))
                candidates.push_back(item);
        if (candidates.empty())
            continue;
        const double n = static_cast<double>(candidates.size());
        const auto index = static_cast<size_t>(std::min(n - 1.0, std::floor(n * clampedRoll(roll))));
        return {candidates[index], t};
    }
    return {GiftItem::affection(), tier};
}

}  // namespace GiftRules

}  // namespace pellwick

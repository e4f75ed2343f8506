// Wardrobe items, reward boxes and the box economy's fixed rules, for the dress-up store and
// the dress-up page.
#include "growth/dressup_item.h"

#include "core/enum_names.h"
#include "core/localization.h"
#include "growth/item_id.h"
#include "platform/random.h"

#include <algorithm>
#include <cmath>

namespace pellwick {

std::optional<DressupItem> DressupItem::fromId(const QString& id)
{
    const auto parsed = ItemIds::parse(id);
    if (!parsed)
        return std::nullopt;
    if (const auto* hair = std::get_if<HairColor>(&*parsed))
        return DressupItem::hair(*hair);
    if (const auto* shoe = std::get_if<ShoeColor>(&*parsed))
        return DressupItem::shoe(*shoe);
    return std::nullopt;
}

QString DressupItem::id() const
{
    return kind == Kind::hair ? ItemIds::hair(hairColor) : ItemIds::shoe(shoeColor);
}

QString DressupItem::displayName() const
{
    if (kind == Kind::hair)
        return L("머리색 · ", HairColors::displayName(hairColor));
    return L("신발 · ", ShoeColors::displayName(shoeColor));
}

int DressupItem::level() const
{
    return kind == Kind::hair ? HairColors::level(hairColor) : ShoeColors::level(shoeColor);
}

DressupRarity DressupItem::rarity() const
{
    return kind == Kind::hair ? HairColors::rarity(hairColor) : ShoeColors::rarity(shoeColor);
}

bool DressupItem::isDefault() const
{
    return kind == Kind::hair ? hairColor == HairColor::blonde : shoeColor == ShoeColor::original;
}

const std::vector<DressupItem>& DressupItem::droppable()
{
    static const std::vector<DressupItem> items = [] {
        std::vector<DressupItem> out;
        for (const DressupItem& item : allItems())
            if (!item.isDefault())
                out.push_back(item);
        return out;
    }();
    return items;
}

const std::vector<DressupItem>& DressupItem::allItems()
{
    static const std::vector<DressupItem> items = [] {
        std::vector<DressupItem> out;
        for (HairColor c : HairColors::allCases())
            out.push_back(DressupItem::hair(c));
        for (ShoeColor c : ShoeColors::allCases())
            out.push_back(DressupItem::shoe(c));
        return out;
    }();
    return items;
}

namespace DressupBoxes {
namespace {
constexpr auto names = enumNames<DressupBox>({"work", "surf", "streak", "weekly"});
}  // namespace

const std::vector<DressupBox>& allCases() { return names.caseList(); }
QString rawValue(DressupBox box) { return names.name(box); }
std::optional<DressupBox> fromRawValue(const QString& raw) { return names.value(raw); }

QString title(DressupBox box)
{
    switch (box) {
    case DressupBox::work: return L("작업 상자");
    case DressupBox::surf: return L("서핑 상자");
    case DressupBox::streak: return L("연속 출석 상자");
    case DressupBox::weekly: return L("주간 목표 상자");
    }
    return QString();
}

bool isRare(DressupBox box)
{
    return box == DressupBox::streak || box == DressupBox::weekly;
}
}  // namespace DressupBoxes

namespace DressupRules {
int shardCost(DressupRarity rarity)
{
    return rarity == DressupRarity::rare ? 15 : 6;
}

int duplicateShards(DressupRarity rarity)
{
    return rarity == DressupRarity::rare ? 5 : 2;
}

double rareChance(DressupBox box)
{
    return DressupBoxes::isRare(box) ? 0.5 : 0.2;
}

int workBoxes(double activeSeconds)
{
    if (!(activeSeconds > 0))  // NaN and non-positive totals earn nothing
        return 0;
    const double whole = std::trunc(activeSeconds / activeSecondsPerBox);
    return whole >= workBoxesPerDay ? workBoxesPerDay : static_cast<int>(whole);
}

std::uint64_t byteDelta(std::uint64_t old, std::uint64_t current)
{
    if (current >= old)
        return current - old;
    if (old > 0xFFFF'FFFFull)
        return 0;
    return current + 0x1'0000'0000ull - old;
}

DressupItem open(DressupBox box, double rarityRoll, double pickRoll)
{
    const DressupRarity rarity = clampedRoll(rarityRoll) < rareChance(box) ? DressupRarity::rare : DressupRarity::common;
    std::vector<DressupItem> pool;
    for (const DressupItem& item : DressupItem::droppable())
        if (item.rarity() == rarity)
            pool.push_back(item);
    const size_t count = pool.size();
    const auto index = std::min(count - 1, static_cast<size_t>(static_cast<double>(count) * clampedRoll(pickRoll)));
    return pool[index];
}
}  // namespace DressupRules

}  // namespace pellwick

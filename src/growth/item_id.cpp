// The text identifiers of wardrobe items, for the gift and dress-up stores and the outfit store.
#include "growth/item_id.h"

namespace pellwick::ItemIds {

QString outfit(PetOutfit outfit)
{
    return QStringLiteral("outfit.") + PetOutfits::rawValue(outfit);
}

QString hair(HairColor color)
{
    return QStringLiteral("hair.") + HairColors::rawValue(color);
}

QString shoe(ShoeColor color)
{
    return QStringLiteral("shoe.") + ShoeColors::rawValue(color);
}

std::optional<Pieces> split(const QString& id)
{
    const QChar dot = QLatin1Char('.');
    qsizetype start = 0;
    // Separators that would close an empty piece are skipped without using up the split.
    while (start < id.size() && id[start] == dot)
        ++start;
    const qsizetype sep = id.indexOf(dot, start);
    if (sep < 0)
        return std::nullopt;
    const QString first = id.mid(start, sep - start);
    const QString rest = id.mid(sep + 1);
    if (first.isEmpty() || rest.isEmpty())
        return std::nullopt;
    return Pieces{first, rest};
}

std::optional<Item> parse(const QString& id)
{
    const auto pieces = split(id);
    if (!pieces)
        return std::nullopt;
    if (pieces->kind == QLatin1String("outfit")) {
        if (const auto o = PetOutfits::fromRawValue(pieces->value))
            return Item{*o};
    } else if (pieces->kind == QLatin1String("hair")) {
        if (const auto c = HairColors::fromRawValue(pieces->value))
            return Item{*c};
    } else if (pieces->kind == QLatin1String("shoe")) {
        if (const auto c = ShoeColors::fromRawValue(pieces->value))
            return Item{*c};
    }
    return std::nullopt;
}

}  // namespace pellwick::ItemIds

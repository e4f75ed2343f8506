// The text identifiers of wardrobe items, shared by the gift store and the dress-up store:
// "outfit.<raw>", "hair.<raw>" and "shoe.<raw>". Both stores persist them, and the dress-up
// store asks the gift store about a colour by the same text.
#pragma once

#include "growth/dressup_look.h"
#include "growth/pet_outfit.h"

#include <QString>

#include <optional>
#include <variant>

namespace pellwick::ItemIds {

QString outfit(PetOutfit outfit);
QString hair(HairColor color);
QString shoe(ShoeColor color);

struct Pieces {
    QString kind;   // "outfit", "hair", "shoe" for known items
    QString value;  // the raw value
};

// Splits at the first "." that closes a non-empty piece, dropping empty pieces; anything but
// exactly two pieces gives nothing. ".hair.ash" splits as "hair" / "ash", "hair.ash.x" as
// "hair" / "ash.x", while "hair.", ".hair" and "hair" give one piece.
std::optional<Pieces> split(const QString& id);

using Item = std::variant<PetOutfit, HairColor, ShoeColor>;
// The outfit or colour an id names; nothing for any other text.
std::optional<Item> parse(const QString& id);

}  // namespace pellwick::ItemIds

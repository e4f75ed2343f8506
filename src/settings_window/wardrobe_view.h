// The wardrobe of the growth page: every outfit offered to the shown companion, which are
// unlocked, which one she wears, and a click to change. The choice goes to the outfit store.
#pragma once

#include "core/muse_character.h"
#include "growth/pet_outfit.h"

#include <QWidget>

#include <map>
#include <optional>

class QGridLayout;
class QLabel;

namespace pellwick {

class CapsuleBadge;
class CharacterArtworkStore;
class PetOutfitStore;
class PixelArtView;
class PixelTile;

class WardrobeView : public QWidget {
    Q_OBJECT
public:
    WardrobeView(PetOutfitStore& outfits, CharacterArtworkStore& artwork, QWidget* parent = nullptr);

    // Shows the outfits of `character` (tiles are built again only when the companion changes).
    void refresh(MuseCharacter character);

    // The status line of a tile.
    static QString status(PetOutfit outfit, bool unlocked, bool worn);

    PixelTile* tile(PetOutfit outfit) const;
    QLabel* statusLabel(PetOutfit outfit) const;
    PixelArtView* picture(PetOutfit outfit) const;
    CapsuleBadge* badge(PetOutfit outfit) const;

private:
    struct Tile {
        PixelTile* button = nullptr;
        PixelArtView* picture = nullptr;
        QLabel* name = nullptr;
        CapsuleBadge* badge = nullptr;
        QLabel* status = nullptr;
    };
    void build(MuseCharacter character);

    PetOutfitStore& outfits_;
    CharacterArtworkStore& artwork_;
    std::optional<MuseCharacter> shown_;
    QLabel* heading_;
    QWidget* grid_;
    QGridLayout* gridLayout_;
    QLabel* note_;
    std::map<PetOutfit, Tile> tiles_;
};

}  // namespace pellwick

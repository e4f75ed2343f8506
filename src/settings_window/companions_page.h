// The companions page: a card per companion to choose the one the program shows (the three
// premium companions open their detail sheet first), and the desktop companion's size.
#pragma once

#include "core/muse_character.h"
#include "settings_window/companion_detail_sheet.h"

#include <QPointer>
#include <QWidget>

#include <map>

class QLabel;

namespace pellwick {

class AppSettings;
class CharacterArtworkStore;
class CharacterSizeControl;
class PixelTile;

class CharacterSettingsView : public QWidget {
    Q_OBJECT
public:
    CharacterSettingsView(AppSettings& settings, CharacterArtworkStore& artwork, QWidget* parent = nullptr);

    // Room kept free above a card picture's head, and below her feet.
    static constexpr int cardHeadroom = 8;
    static constexpr int cardFootroom = 2;

    // The caption under a card: in use, choose (premium) or free · choose.
    static QString caption(MuseCharacter card, MuseCharacter selected);

    PixelTile* card(MuseCharacter character) const;
    QLabel* cardCaption(MuseCharacter character) const;
    CharacterSizeControl* sizeControl() const { return size_; }
    // The open detail sheet, if any (the page's `inspected` companion is its character).
    PremiumCharacterDetail* inspected() const { return inspected_; }

private:
    struct Card {
        PixelTile* tile = nullptr;
        QLabel* name = nullptr;
        QLabel* caption = nullptr;
    };

    PixelTile* makeCard(MuseCharacter character);
    void choose(MuseCharacter character);
    void refresh();

    AppSettings& settings_;
    CharacterArtworkStore& artwork_;
    QLabel* intro_;
    std::map<MuseCharacter, Card> cards_;
    CharacterSizeControl* size_;
    QPointer<PremiumCharacterDetail> inspected_;
};

}  // namespace pellwick

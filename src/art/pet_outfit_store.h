// Which outfit each companion wears. Only the first companion wears anything but classic;
// free outfits unlock with growth, gift outfits once received. Stored under "petOutfit_v1"
// as a dictionary from companion raw value to outfit raw value (classic is never stored).
#pragma once

#include "core/muse_character.h"
#include "growth/pet_outfit.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

namespace pellwick {

class KeyValueStore;

class PetOutfitStore : public QObject {
    Q_OBJECT
public:
    static const QString& storageKey();  // "petOutfit_v1"

    using LevelProvider = std::function<int(MuseCharacter)>;  // the companion's growth level
    using GiftedProvider = std::function<bool(PetOutfit)>;    // received as a gift

    // An unreadable stored value is first kept under "petOutfit_v1.unreadable". Missing
    // providers answer level 0 and "not gifted", so only classic is worn.
    PetOutfitStore(KeyValueStore& defaults, LevelProvider level, GiftedProvider gifted, QObject* parent = nullptr);

    // Standard defaults, each companion's growth level and the gift store's answers.
    static PetOutfitStore& shared();

    // As stored: entries naming no companion or outfit stay and are ignored by the readers.
    const QMap<QString, QString>& selections() const { return selections_; }

    bool isUnlocked(PetOutfit outfit, MuseCharacter character) const;
    // The stored choice when it can be worn now, else classic; the stored map is left as it
    // is, so an outfit that becomes wearable again is worn again.
    PetOutfit outfit(MuseCharacter character) const;
    // True when the choice was taken and saved.
    bool select(PetOutfit outfit, MuseCharacter character);

signals:
    void selectionsChanged();

private:
    int level(MuseCharacter character) const { return level_ ? level_(character) : 0; }
    bool gifted(PetOutfit outfit) const { return gifted_ && gifted_(outfit); }

    QMap<QString, QString> selections_;
    KeyValueStore& defaults_;
    LevelProvider level_;
    GiftedProvider gifted_;
};

}  // namespace pellwick

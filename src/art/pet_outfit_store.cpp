// Which outfit each companion wears, kept in the user defaults; read by the artwork, her
// window and walks, and changed from the settings pages.
#include "art/pet_outfit_store.h"

#include "growth/gift_store.h"
#include "growth/growth_store.h"
#include "growth/item_id.h"
#include "growth/stored_value.h"
#include "platform/key_value_store.h"

namespace pellwick {

const QString& PetOutfitStore::storageKey()
{
    static const QString key = QStringLiteral("petOutfit_v1");
    return key;
}

PetOutfitStore::PetOutfitStore(KeyValueStore& defaults, LevelProvider level, GiftedProvider gifted, QObject* parent)
    : QObject(parent), defaults_(defaults), level_(std::move(level)), gifted_(std::move(gifted))
{
    const QVariant stored = defaults_.value(storageKey());
    if (!stored.isValid())
        return;
    bool readable = stored.typeId() == QMetaType::QVariantMap;
    QMap<QString, QString> map;
    if (readable) {
        const QVariantMap dictionary = stored.toMap();
        for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
            if (it.value().typeId() != QMetaType::QString) {
                readable = false;
                break;
            }
            map.insert(it.key(), it.value().toString());
        }
    }
    if (readable) {
        selections_ = std::move(map);
    } else {
        // Keep what the user had before the next choice overwrites it.
        StoredValue::keepUnreadable(defaults_, storageKey(), stored);
    }
}

PetOutfitStore& PetOutfitStore::shared()
{
    static PetOutfitStore* store = new PetOutfitStore(
        standardDefaults(), [](MuseCharacter character) { return GrowthStore::shared().progress(character).level; },
        [](PetOutfit outfit) { return GiftStore::shared().owns(GiftStore::item(ItemIds::outfit(outfit))); });
    return *store;
}

bool PetOutfitStore::isUnlocked(PetOutfit outfit, MuseCharacter character) const
{
    if (!PetOutfits::isOffered(outfit, character))
        return false;
    if (PetOutfits::isPremium(outfit))
        return gifted(outfit);
    return level(character) > 0;
}

PetOutfit PetOutfitStore::outfit(MuseCharacter character) const
{
    const auto it = selections_.constFind(MuseCharacters::rawValue(character));
    if (it == selections_.cend())
        return PetOutfit::classic;
    const auto parsed = PetOutfits::fromRawValue(it.value());
    if (!parsed || !PetOutfits::isOffered(*parsed, character))
        return PetOutfit::classic;
    if (PetOutfits::isPremium(*parsed) ? !gifted(*parsed) : level(character) < 1)
        return PetOutfit::classic;
    return *parsed;
}

bool PetOutfitStore::select(PetOutfit outfit, MuseCharacter character)
{
    if (!isUnlocked(outfit, character))
        return false;
    const QString key = MuseCharacters::rawValue(character);
    if (outfit == PetOutfit::classic)
        selections_.remove(key);
    else
        selections_.insert(key, PetOutfits::rawValue(outfit));
    emit selectionsChanged();
    QVariantMap stored;
    for (auto it = selections_.cbegin(); it != selections_.cend(); ++it)
        stored.insert(it.key(), it.value());
    defaults_.setValue(storageKey(), stored);
    return true;
}

}  // namespace pellwick

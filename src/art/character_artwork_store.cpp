// Every still picture of a companion, loaded, recoloured for the worn look and kept; for the
// tray icon, the CPU panel, her window, the welcome window and the settings pages.
#include "art/character_artwork_store.h"

#include "art/dressup_tint.h"
#include "art/pet_outfit_store.h"
#include "art/premium_character_art.h"
#include "art/static_character_artwork.h"
#include "growth/dressup_store.h"
#include "growth/event_hub.h"
#include "platform/resource_bundle.h"

namespace pellwick {

CharacterArtworkStore::CharacterArtworkStore(const ResourceBundle& bundle, OutfitProvider outfit, LookProvider look,
                                             EventHub* hub, QObject* parent)
    : QObject(parent), bundle_(bundle), outfit_(std::move(outfit)), look_(std::move(look))
{
    // Queued: the purge runs from the event loop after the delivery, and never for a store
    // that no longer exists.
    if (hub)
        connect(hub, &EventHub::dressupLookChanged, this, &CharacterArtworkStore::purgeDressup, Qt::QueuedConnection);
}

CharacterArtworkStore& CharacterArtworkStore::shared()
{
    static CharacterArtworkStore* store = new CharacterArtworkStore(
        FolderResourceBundle::shared(), [](MuseCharacter c) { return PetOutfitStore::shared().outfit(c); },
        [] { return DressupStore::shared().look(); }, &EventHub::shared());
    return *store;
}

QString CharacterArtworkStore::imageKey(MuseCharacter character, PetOutfit outfit, ThermalMood mood,
                                        const DressupLook& look)
{
    QString key = MuseCharacters::rawValue(character);
    if (outfit != PetOutfit::classic)
        key += QLatin1Char('-') + PetOutfits::rawValue(outfit);
    key += QLatin1Char('-') + QString::number(ThermalMoods::spriteIndex(mood));
    if (!look.isDefault())
        key += QLatin1Char('#') + look.key();
    return key;
}

QString CharacterArtworkStore::sheetKey(const QString& resource, const DressupLook& look)
{
    return look.isDefault() ? resource : resource + QLatin1Char('#') + look.key();
}

QString CharacterArtworkStore::previewResource(MuseCharacter character)
{
    return QStringLiteral("premium-") + MuseCharacters::rawValue(character) + QStringLiteral("-preview");
}

QImage CharacterArtworkStore::image(MuseCharacter character, ThermalMood mood, std::optional<PetOutfit> outfit,
                                    std::optional<DressupLook> look)
{
    const PetOutfit chosen = outfit && PetOutfits::isOffered(*outfit, character)
                                 ? *outfit
                                 : (outfit_ ? outfit_(character) : PetOutfit::classic);
    DressupLook worn;
    if (character == MuseCharacter::blonde)
        worn = look ? *look : (look_ ? look_() : DressupLook());

    const QString key = imageKey(character, chosen, mood, worn);
    if (const auto it = images_.constFind(key); it != images_.constEnd())
        return it.value();

    const int pose = ThermalMoods::spriteIndex(mood);
    const bool premium = MuseCharacters::isPremium(character);
    const bool preview = premium && pose == 0;
    const QString resource = preview ? previewResource(character) : PetOutfits::spriteResource(chosen, character, pose);

    const QString sKey = sheetKey(resource, worn);
    QImage sheet = sheets_.value(sKey);
    if (sheet.isNull()) {
        sheet = DressupTint::loadSheet(resource, bundle_, worn);
        if (sheet.isNull())
            return QImage();
        sheets_.insert(sKey, sheet);
    }

    std::optional<SpritePoseLayout> layout;
    if (preview) {
        const double scale = PremiumCharacterArt::info(character, 0).layout.scale();
        layout = SpritePoseLayout(QRectF(0, 0, sheet.width(), sheet.height()), {}, scale);
    } else if (premium) {
        layout = PremiumCharacterArt::info(character, pose).layout;
    }

    const QImage picture = StaticCharacterArtwork::render(sheet, pose, layout);
    if (picture.isNull())
        return QImage();
    images_.insert(key, picture);
    return picture;
}

void CharacterArtworkStore::purgeDressup()
{
    const QString firstPrefix = MuseCharacters::rawValue(MuseCharacter::blonde) + QLatin1Char('-');
    for (auto it = images_.begin(); it != images_.end();)
        it = it.key().startsWith(firstPrefix) ? images_.erase(it) : std::next(it);
    for (auto it = sheets_.begin(); it != sheets_.end();)
        it = it.key().contains(QLatin1Char('#')) ? sheets_.erase(it) : std::next(it);
    ++revision_;
    emit revisionChanged(revision_);
}

}  // namespace pellwick

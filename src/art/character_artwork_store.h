// Every still picture of a companion: which sheet to load for a companion, mood, outfit and
// look, the sheet recoloured for the look, the composed 256 × 512 picture, and both kept for
// the life of the process. A change of the worn look drops what it made stale.
#pragma once

#include "core/muse_character.h"
#include "core/thermal_mood.h"
#include "growth/dressup_look.h"
#include "growth/pet_outfit.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace pellwick {

class EventHub;
class ResourceBundle;

class CharacterArtworkStore : public QObject {
    Q_OBJECT
public:
    using OutfitProvider = std::function<PetOutfit(MuseCharacter)>;  // the outfit she wears
    using LookProvider = std::function<DressupLook()>;                // the worn look

    // Observes `hub` (when given) for look changes. Missing providers answer classic and the
    // default look.
    CharacterArtworkStore(const ResourceBundle& bundle, OutfitProvider outfit, LookProvider look,
                          EventHub* hub = nullptr, QObject* parent = nullptr);

    // The program's store: its resources, the outfit choice store, the dress-up store's look
    // and the program's event hub.
    static CharacterArtworkStore& shared();

    // The 256 × 512 picture, or a null picture when the sheet is missing or cannot be drawn.
    QImage image(MuseCharacter character, ThermalMood mood, std::optional<PetOutfit> outfit = std::nullopt,
                 std::optional<DressupLook> look = std::nullopt);

    int revision() const { return revision_; }
    QHash<QString, QImage>& images() { return images_; }
    const QHash<QString, QImage>& images() const { return images_; }
    // Sheet keys held now.
    QStringList sheetKeys() const { return sheets_.keys(); }

    static QString imageKey(MuseCharacter character, PetOutfit outfit, ThermalMood mood, const DressupLook& look);
    static QString sheetKey(const QString& resource, const DressupLook& look);
    static QString previewResource(MuseCharacter character);  // "premium-<raw>-preview"

    // Drops every picture of the first companion and every recoloured sheet, then bumps the
    // revision.
    void purgeDressup();

signals:
    void revisionChanged(int revision);

private:
    const ResourceBundle& bundle_;
    OutfitProvider outfit_;
    LookProvider look_;
    int revision_ = 0;
    QHash<QString, QImage> images_;
    QHash<QString, QImage> sheets_;
};

}  // namespace pellwick

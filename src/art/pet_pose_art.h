// Pose pictures of the first companion, loaded once per pose, outfit and look, and the point
// of each outfit's shower picture where the shower head belongs.
#pragma once

#include "art/pet_pose.h"
#include "growth/dressup_look.h"
#include "growth/pet_outfit.h"

#include <QHash>
#include <QImage>
#include <QPointF>

#include <map>
#include <set>

namespace pellwick {

class ResourceBundle;

class PetPoseArt {
public:
    explicit PetPoseArt(const ResourceBundle& bundle) : bundle_(bundle) {}
    static PetPoseArt& shared();

    // Outfits whose pose pictures exist only with the drawn (blonde) hair.
    static const std::set<PetOutfit>& blondeOnly();
    // Used when the shower picture has no opaque pixel or is missing.
    static QPointF fallbackShowerHead() { return QPointF(0.47, 0.085); }

    // The pose picture recoloured for the look; null when missing or not drawn for the hair.
    QImage image(PetPose pose, PetOutfit outfit, const DressupLook& look);
    // Unit coordinates (fractions of the picture's width and height); found once per outfit.
    QPointF showerHead(PetOutfit outfit);
    // The shower-head point of a picture: centre of the topmost opaque band.
    static QPointF findShowerHead(const QImage& picture);
    void purge() { cache_.clear(); }
    int cachedCount() const { return static_cast<int>(cache_.size()); }

private:
    const ResourceBundle& bundle_;
    QHash<QString, QImage> cache_;
    std::map<PetOutfit, QPointF> heads_;
};

}  // namespace pellwick

// Whole-body poses the first companion can hold instead of her mood picture.
#pragma once

#include "core/thermal_mood.h"
#include "growth/pet_outfit.h"

#include <QString>

#include <array>
#include <optional>
#include <set>
#include <vector>

namespace pellwick {

class ResourceBundle;

// Declaration order is the order of allCases().
enum class PetPose { crouch, lie, shower, cat };

namespace PetPoses {
const std::array<PetPose, 4>& allCases();
// "crouch", "lie", "shower", "cat"; also the pose's id.
QString rawValue(PetPose pose);
// Exactly one of the raw values; nothing for any other text.
std::optional<PetPose> fromRawValue(const QString& raw);
// The mood a pose belongs to: the shower belongs to overload, every other pose to cool.
ThermalMood mood(PetPose pose);
// The growth level that unlocks the pose.
int level(PetPose pose);
// "thermal-muse-pose-<pose>-<outfit>-v1", classic included.
QString resource(PetPose pose, PetOutfit outfit);
// Whether `bundle` (the program's resources when none) holds the pose's picture.
bool hasArt(PetPose pose, PetOutfit outfit, const ResourceBundle* bundle = nullptr);
// crouch, lie, cat in that order, each when unlocked at `level` and drawn for the outfit.
std::vector<PetPose> idleChoices(int level, PetOutfit outfit, const ResourceBundle* bundle = nullptr);
// Outfits drawn with the overhead shower: every outfit.
const std::set<PetOutfit>& overheadShowerOutfits();
}  // namespace PetPoses

}  // namespace pellwick

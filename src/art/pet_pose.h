// Whole-body poses the first companion can hold instead of her mood picture.
#pragma once

#include "core/thermal_mood.h"

#include <QString>

#include <array>
#include <optional>

namespace pellwick {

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
}  // namespace PetPoses

}  // namespace pellwick

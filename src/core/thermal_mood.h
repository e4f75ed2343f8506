// The companion's stage of the machine's total CPU, and the lines she says about it.
#pragma once

#include "core/character_stages.h"
#include "core/muse_character.h"

#include <QString>

#include <vector>

namespace pellwick {

enum class ThermalMood { cool, warm, hot, overload };

namespace ThermalMoods {
const std::vector<ThermalMood>& allCases();  // cool, warm, hot, overload

// Strict comparisons in order: below warm is cool, below hot warm, below overload hot,
// otherwise overload. A total on a threshold belongs to the higher stage; a total that
// is not a number gives overload.
ThermalMood from(double cpu, double warm = 100.0, double hot = 300.0, double overload = 600.0);
ThermalMood from(double cpu, const CharacterStages& stages);

int spriteIndex(ThermalMood mood);  // 0 to 3, the sprite column of the mood sheets
QString menuSymbol(ThermalMood mood);

QString message(ThermalMood mood);         // the free companions' line
QString compactMessage(ThermalMood mood);  // the free companions' short line
// The premium line for a premium companion, else compactMessage.
QString compactMessage(ThermalMood mood, MuseCharacter character);
// The premium line for a premium companion, else message.
QString message(ThermalMood mood, MuseCharacter character);
}  // namespace ThermalMoods

}  // namespace pellwick

// Which companion is meant: her names, one-line texts and sprite-sheet resource names.
#pragma once

#include <QString>

#include <optional>
#include <set>
#include <vector>

namespace pellwick {

enum class MuseCharacter { blonde, midnight, lavender, chestnut, rose };

namespace MuseCharacters {
const std::vector<MuseCharacter>& allCases();  // blonde, midnight, lavender, chestnut, rose
QString rawValue(MuseCharacter character);     // the case name; also the id
inline QString id(MuseCharacter character) { return rawValue(character); }
// Exactly one of the five raw values (case-sensitive); nothing otherwise.
std::optional<MuseCharacter> fromRawValue(const QString& raw);

bool isPremium(MuseCharacter character);
QString displayName(MuseCharacter character);
QString subtitle(MuseCharacter character);
std::optional<QString> previewMessage(MuseCharacter character);

QString spriteResource(MuseCharacter character);
QString menuResource(MuseCharacter character);
// Premium companions have a separate sheet for poses (pose >= 1).
QString spriteResource(MuseCharacter character, int pose);
}  // namespace MuseCharacters

// The companions that get the floating companion's interactive extras.
namespace CompanionRoster {
const std::set<MuseCharacter>& living();
bool isLiving(MuseCharacter character);
}  // namespace CompanionRoster

}  // namespace pellwick

// Which companion is meant: her names, texts and sheet names, for the art, the stores and
// every view that shows her.
#include "core/muse_character.h"

#include "core/enum_names.h"
#include "core/localization.h"

namespace pellwick {

namespace MuseCharacters {

namespace {
constexpr auto names = enumNames<MuseCharacter>({"blonde", "midnight", "lavender", "chestnut", "rose"});
}  // namespace

const std::vector<MuseCharacter>& allCases() { return names.caseList(); }
QString rawValue(MuseCharacter character) { return names.name(character); }
std::optional<MuseCharacter> fromRawValue(const QString& raw) { return names.value(raw); }

bool isPremium(MuseCharacter character)
{
    return character != MuseCharacter::blonde && character != MuseCharacter::midnight;
}

QString displayName(MuseCharacter character)
{
    switch (character) {
    case MuseCharacter::blonde:
        return L("베사");
    case MuseCharacter::midnight:
        return L("올라");
    case MuseCharacter::lavender:
        return L("브리사");
    case MuseCharacter::chestnut:
        return L("일카");
    case MuseCharacter::rose:
        return L("투바");
    }
    return L("베사");
}

QString subtitle(MuseCharacter character)
{
    switch (character) {
    case MuseCharacter::blonde:
        return L("밝고 여유로운 여름");
    case MuseCharacter::midnight:
        return L("차분한 밤의 온도");
    case MuseCharacter::lavender:
        return L("몽환적인 눈빛 · 은빛 머리");
    case MuseCharacter::chestnut:
        return L("부드러운 미소 · 우아한 단발");
    case MuseCharacter::rose:
        return L("아련한 눈빛 · 장밋빛 머리");
    }
    return QString();
}

std::optional<QString> previewMessage(MuseCharacter character)
{
    switch (character) {
    case MuseCharacter::blonde:
    case MuseCharacter::midnight:
        return std::nullopt;
    case MuseCharacter::lavender:
        return L("네 곁은… 내 자리면 좋겠어.");
    case MuseCharacter::chestnut:
        return L("오늘부터 네 옆자리, 나 어때?");
    case MuseCharacter::rose:
        return L("아직 내 매력, 다 못 봤잖아.");
    }
    return std::nullopt;
}

QString spriteResource(MuseCharacter character)
{
    switch (character) {
    case MuseCharacter::blonde:
        return QStringLiteral("thermal-muse-sprites-v2");
    case MuseCharacter::midnight:
        return QStringLiteral("thermal-muse-dark-sprites-v2");
    default:
        return QStringLiteral("premium-") + rawValue(character) + QStringLiteral("-sprites-v2");
    }
}

QString menuResource(MuseCharacter character)
{
    switch (character) {
    case MuseCharacter::blonde:
        return QStringLiteral("thermal-muse-menu-icons-v1");
    case MuseCharacter::midnight:
        return QStringLiteral("thermal-muse-dark-menu-icons-v1");
    default:
        return spriteResource(character);
    }
}

QString spriteResource(MuseCharacter character, int pose)
{
    if (isPremium(character) && pose >= 1)
        return QStringLiteral("premium-") + rawValue(character) + QStringLiteral("-sprites-v3");
    return spriteResource(character);
}

}  // namespace MuseCharacters

namespace CompanionRoster {

const std::set<MuseCharacter>& living()
{
    static const std::set<MuseCharacter> members{MuseCharacter::blonde};
    return members;
}

bool isLiving(MuseCharacter character)
{
    return living().count(character) > 0;
}

}  // namespace CompanionRoster

}  // namespace pellwick

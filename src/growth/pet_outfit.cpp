// The companion's outfits: identifiers, names, unlock rules and picture names, for the art,
// her window and the settings pages.
#include "growth/pet_outfit.h"

#include "core/enum_names.h"
#include "core/localization.h"
#include "growth/vessa_rewards.h"

namespace pellwick::PetOutfits {

namespace {
constexpr auto names = enumNames<PetOutfit>({"classic", "coral", "navy", "campus", "lace", "knit", "nurse", "pleats",
                                             "teacher", "office", "attendant", "halter", "maid", "satin",
                                             "offshoulder", "lemon", "roselace", "velvet", "redcarpet", "champagne"});
}  // namespace

const std::vector<PetOutfit>& allCases() { return names.caseList(); }
QString rawValue(PetOutfit outfit) { return names.name(outfit); }
std::optional<PetOutfit> fromRawValue(const QString& raw) { return names.value(raw); }

QString displayName(PetOutfit outfit)
{
    switch (outfit) {
    case PetOutfit::classic: return L("여름 기본");
    case PetOutfit::coral: return L("선셋 코랄");
    case PetOutfit::navy: return L("마린 네이비");
    case PetOutfit::campus: return L("캠퍼스 데이즈");
    case PetOutfit::lace: return L("화이트 레이스");
    case PetOutfit::knit: return L("라벤더 니트");
    case PetOutfit::nurse: return L("화이트 널스");
    case PetOutfit::pleats: return L("블러시 플리츠");
    case PetOutfit::teacher: return L("베사 선생님");
    case PetOutfit::office: return L("오피스 블랑");
    case PetOutfit::attendant: return L("스카이 크루");
    case PetOutfit::halter: return L("체리 홀터");
    case PetOutfit::maid: return L("카페 메이드");
    case PetOutfit::satin: return L("미드나잇 새틴");
    case PetOutfit::offshoulder: return L("화이트 러플");
    case PetOutfit::lemon: return L("레몬 선드레스");
    case PetOutfit::roselace: return L("로즈 레이스 나이트");
    case PetOutfit::velvet: return L("블랙 벨벳");
    case PetOutfit::redcarpet: return L("레드 카펫");
    case PetOutfit::champagne: return L("샴페인 파티");
    }
    return QString();
}

bool isPremium(PetOutfit outfit)
{
    return static_cast<int>(outfit) >= static_cast<int>(PetOutfit::campus);
}

std::optional<GiftTier> giftTier(PetOutfit outfit)
{
    switch (outfit) {
    case PetOutfit::classic:
    case PetOutfit::coral:
    case PetOutfit::navy:
        return std::nullopt;
    case PetOutfit::campus:
    case PetOutfit::knit:
    case PetOutfit::pleats:
        return GiftTier::common;
    case PetOutfit::lace:
    case PetOutfit::nurse:
    case PetOutfit::teacher:
    case PetOutfit::attendant:
        return GiftTier::fine;
    case PetOutfit::office:
    case PetOutfit::halter:
    case PetOutfit::maid:
    case PetOutfit::satin:
    case PetOutfit::offshoulder:
    case PetOutfit::lemon:
    case PetOutfit::roselace:
    case PetOutfit::velvet:
        return GiftTier::epic;
    case PetOutfit::redcarpet:
    case PetOutfit::champagne:
        return GiftTier::rare;
    }
    return std::nullopt;
}

std::optional<int> legacyLevel(PetOutfit outfit)
{
    switch (outfit) {
    case PetOutfit::campus: return VessaRewards::campusOutfit;
    case PetOutfit::lace: return VessaRewards::laceOutfit;
    case PetOutfit::knit: return VessaRewards::knitOutfit;
    case PetOutfit::nurse: return VessaRewards::nurseOutfit;
    case PetOutfit::pleats: return VessaRewards::pleatsOutfit;
    case PetOutfit::teacher: return VessaRewards::teacherOutfit;
    case PetOutfit::office: return VessaRewards::officeOutfit;
    case PetOutfit::attendant: return VessaRewards::attendantOutfit;
    case PetOutfit::halter: return VessaRewards::halterOutfit;
    case PetOutfit::maid: return VessaRewards::maidOutfit;
    case PetOutfit::satin: return VessaRewards::satinOutfit;
    default: return std::nullopt;
    }
}

std::int64_t level(PetOutfit outfit)
{
    return isPremium(outfit) ? maxLevel : 1;
}

bool isOffered(PetOutfit outfit, MuseCharacter character)
{
    return outfit == PetOutfit::classic || character == MuseCharacter::blonde;
}

QString spriteResource(PetOutfit outfit, MuseCharacter character, int pose)
{
    if (outfit == PetOutfit::classic)
        return MuseCharacters::spriteResource(character, pose);
    return outfitSheetResource(outfit);
}

QString walkResource(PetOutfit outfit)
{
    if (outfit == PetOutfit::classic)
        return QStringLiteral("thermal-muse-walk-casual-v1");
    return QStringLiteral("thermal-muse-walk-") + rawValue(outfit) + QStringLiteral("-v1");
}

QString directionalWalkResource(PetOutfit outfit, bool front)
{
    const QString look = outfit == PetOutfit::classic ? QStringLiteral("casual") : rawValue(outfit);
    return QStringLiteral("thermal-muse-") + (front ? QStringLiteral("walkfront") : QStringLiteral("walkback")) +
           QLatin1Char('-') + look + QStringLiteral("-v1");
}

QString motionSuffix(PetOutfit outfit)
{
    if (outfit == PetOutfit::classic)
        return QString();
    return QLatin1Char('-') + rawValue(outfit);
}

QString outfitSheetResource(PetOutfit outfit)
{
    return QStringLiteral("thermal-muse-outfit-") + rawValue(outfit) + QStringLiteral("-v1");
}

}  // namespace pellwick::PetOutfits

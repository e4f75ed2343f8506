// The four tiers of surprise gifts and their names, for the gift rules and the gift store.
#include "growth/gift_tier.h"

#include "core/localization.h"

namespace pellwick::GiftTiers {

const std::array<GiftTier, 4>& allCases()
{
    static const std::array<GiftTier, 4> cases{GiftTier::common, GiftTier::fine, GiftTier::epic, GiftTier::rare};
    return cases;
}

int rawValue(GiftTier tier)
{
    return static_cast<int>(tier);
}

std::optional<GiftTier> fromRawValue(std::int64_t raw)
{
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<GiftTier>(raw);
}

QString title(GiftTier tier)
{
    const bool english = L10n::language() == AppLanguage::english;
    switch (tier) {
    case GiftTier::common: return english ? QStringLiteral("Common") : QStringLiteral("일반");
    case GiftTier::fine: return english ? QStringLiteral("Fine") : QStringLiteral("고급");
    case GiftTier::epic: return english ? QStringLiteral("Epic") : QStringLiteral("희귀");
    case GiftTier::rare: return english ? QStringLiteral("Rare") : QStringLiteral("레어");
    }
    return {};
}

}  // namespace pellwick::GiftTiers

// The four tiers of surprise gifts, from the everyday to the rarest.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace pellwick {

// Ordered by raw value: common < fine < epic < rare.
enum class GiftTier { common = 0, fine = 1, epic = 2, rare = 3 };

namespace GiftTiers {
const std::array<GiftTier, 4>& allCases();  // raw-value order
int rawValue(GiftTier tier);
std::optional<GiftTier> fromRawValue(std::int64_t raw);  // 0 to 3 only
// The tier's name chosen by the interface language at each call; tier names are fixed
// words in both languages and are not looked up in the English catalogue.
QString title(GiftTier tier);
}  // namespace GiftTiers

}  // namespace pellwick

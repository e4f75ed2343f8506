// What the first companion says about gifts.
#pragma once

#include "growth/gift_rules.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pellwick::VessaGiftTalk {

// The line announcing a waiting gift; rendered once, on first use, and kept until exit.
const QString& announce();
// The five daily teasers; rendered once, on first use, and kept until exit.
const QStringList& hints();
// The line revealing an opened gift, in the interface language of the call.
QString reveal(const GiftItem& item, GiftTier tier, std::optional<std::int64_t> anniversary);

}  // namespace pellwick::VessaGiftTalk

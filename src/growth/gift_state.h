// The persisted state of the first companion's surprise gifts.
#pragma once

#include "growth/gift_rules.h"
#include "growth/gift_tier.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace pellwick {

// A gift given and not yet opened.
struct PendingGift {
    QString itemID;
    GiftTier tier = GiftTier::common;  // where the item was found
    std::optional<std::int64_t> anniversary;  // the days-together count it celebrates

    bool operator==(const PendingGift&) const = default;
};

struct GiftState {
    QString firstDay;  // day key of the first tick ever (day together 1)
    double sessionSeconds = 0;
    double nextCheckAt = GiftRules::sessionSeconds;
    std::optional<double> lastGift;  // seconds since the Unix epoch of the last timed gift
    QString lastGiftDay;
    std::vector<PendingGift> pending;  // oldest first
    std::set<QString> owned;
    std::set<QString> newItems;
    std::int64_t giftsSinceEpic = 0;
    std::set<std::int64_t> anniversaries;
    QString hintDay;
    bool legacyMigrated = false;
    std::int64_t rarePicksUsed = 0;

    // Seconds between the Unix epoch and 1 January 2001 UTC, the epoch of the stored lastGift.
    static constexpr double referenceEpoch = 978307200.0;

    // JSON with every field (lastGift and a pending anniversary left out when none); sets
    // in sorted order.
    QByteArray encode() const;
    // Strict: every key but lastGift and a pending gift's anniversary is required with its
    // kind, whole numbers where counts belong and tiers 0 to 3; anything else is unreadable.
    static std::optional<GiftState> decode(const QByteArray& json);

    bool operator==(const GiftState&) const = default;
};

}  // namespace pellwick

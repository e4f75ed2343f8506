// The wardrobe's stored state: owned and worn items, boxes waiting to be opened, shards
// and the daily counters of the box economy. Stored as one JSON object under "dressup_v1".
#pragma once

#include "growth/dressup_item.h"
#include "growth/dressup_look.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace pellwick {

struct DressupState {
    // The largest whole number a JSON number holds exactly; stored counters saturate here.
    static constexpr std::int64_t maxExactInteger = (std::int64_t{1} << 53) - 1;

    std::set<QString> owned;  // ids of items won from boxes or bought with shards
    HairColor hair = HairColor::blonde;
    ShoeColor shoe = ShoeColor::original;
    std::vector<DressupBox> unopened;  // oldest first
    std::int64_t shards = 0;
    std::set<QString> newItems;  // ids gained and not yet worn or seen
    QString day;                 // day key the daily counters belong to
    double activeSecondsToday = 0;
    std::int64_t workBoxesToday = 0;
    std::uint64_t bytesToday = 0;
    bool surfBoxToday = false;
    std::optional<std::uint64_t> lastBytes;

    bool operator==(const DressupState&) const = default;

    // Keys in field order; sets sorted. Nothing when a number cannot be written (not finite).
    std::optional<QByteArray> encode() const;
    // Every key is required but "lastBytes". A missing key, a value of another kind, a fraction
    // or an out-of-range number where a whole number belongs, or a raw value that names no
    // colour or box makes the whole value unreadable.
    static std::optional<DressupState> decode(const QByteArray& json);
};

}  // namespace pellwick

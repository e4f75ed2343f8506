// Shared pieces of the growth and gift suites: local times in a chosen zone and a recorder
// of posted rewards.
#pragma once

#include "growth/event_hub.h"
#include "platform/key_value_store.h"
#include "support/counting_store.h"
#include "support/fakes.h"
#include "support/test_application.h"

#include <QDateTime>
#include <QTimeZone>

#include <map>

namespace pellwick::testing {

// Seconds since the Unix epoch of a local wall-clock time, e.g. "2024-03-10T12:00:00".
inline double localTime(const QTimeZone& zone, const char* iso)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    t.setTimeZone(zone);
    return static_cast<double>(t.toMSecsSinceEpoch()) / 1000.0;
}

// Everything the hub delivered, in order.
struct RewardRecorder {
    explicit RewardRecorder(EventHub& hub)
    {
        ensureApplication();
        QObject::connect(&hub, &EventHub::dressupGrowthReward, [this](const QString& o) { rewards << o; });
    }
    QStringList take()
    {
        deliverQueued();
        QStringList out = rewards;
        rewards.clear();
        return out;
    }
    QStringList rewards;
};

}  // namespace pellwick::testing

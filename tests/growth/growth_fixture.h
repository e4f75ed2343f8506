// Shared pieces of the growth and gift suites: local times in a chosen zone and a recorder
// of posted rewards.
#pragma once

#include "growth/event_hub.h"
#include "platform/key_value_store.h"
#include "support/counting_store.h"
#include "support/fakes.h"
#include "support/growth_moments.h"
#include "support/test_application.h"

#include <QDateTime>
#include <QTimeZone>

#include <map>

namespace pellwick::testing {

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

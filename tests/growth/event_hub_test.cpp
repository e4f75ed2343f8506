/*
 * Checks that hub posts wait in the queue and reach observers in posting order, across different
 * signals.
 */
#include "growth/event_hub.h"

#include "support/test_application.h"

#include <gtest/gtest.h>

using namespace pellwick;

TEST(EventHub, DeliversPostsLaterAndInOrder)
{
    pellwick::testing::ensureApplication();
    EventHub hub;
    QStringList seen;
    // Both signals write to one list, so their relative order shows: the look change must land
    // between the two rewards.
    QObject::connect(&hub, &EventHub::dressupGrowthReward, [&](const QString& object) { seen << object; });
    QObject::connect(&hub, &EventHub::dressupLookChanged, [&] { seen << QStringLiteral("look"); });

    hub.postDressupGrowthReward(EventHub::weeklyReward());
    hub.postDressupLookChanged();
    hub.postDressupGrowthReward(EventHub::streakReward());
    EXPECT_TRUE(seen.isEmpty()) << "a post must not run observers inside the poster";

    pellwick::testing::deliverQueued();
    EXPECT_EQ(seen, (QStringList{"weekly", "look", "streak"}));
}

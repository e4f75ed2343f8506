#include "growth/gift_tier.h"
#include "growth/vessa_rewards.h"

#include "core/localization.h"
#include "support/language_guard.h"

#include <gtest/gtest.h>

#include <set>

using namespace pellwick;

namespace {
struct KoreanInterface : ::testing::Test {
    pellwick::testing::LanguageGuard language{AppLanguage::korean};
};
}  // namespace

using VessaRewardsTest = KoreanInterface;

TEST_F(VessaRewardsTest, ListIsSortedStablyWithDistinctIds)
{
    const auto all = VessaRewards::all();
    ASSERT_EQ(all.size(), 39u);
    EXPECT_EQ(all.front().level, 1);
    EXPECT_EQ(all.back().level, 50);
    std::set<QString> ids;
    for (size_t i = 0; i < all.size(); ++i) {
        if (i > 0) {
            EXPECT_LE(all[i - 1].level, all[i].level);
        }
        ids.insert(all[i].id());
    }
    EXPECT_EQ(ids.size(), all.size());

    // Equal levels keep the written order.
    auto titlesAt = [&](int level) {
        QStringList out;
        for (const auto& r : all)
            if (r.level == level)
                out << r.title;
        return out;
    };
    EXPECT_EQ(titlesAt(3), (QStringList{"새 쓰다듬기 반응", "안부 묻기"}));
    EXPECT_EQ(titlesAt(20), (QStringList{"다정한 쓰다듬기", "새 자세: 고양이 스트레칭"}));
    EXPECT_EQ(titlesAt(8), QStringList{"기지개"});
    EXPECT_EQ(all[10].id(), QStringLiteral("8-기지개"));
}

TEST_F(VessaRewardsTest, NextAfterALevel)
{
    struct Case {
        int level;
        std::optional<QString> title;
    };
    const Case cases[] = {
        {0, "쓰다듬기 반응"}, {1, "시간대별 인사"}, {2, "새 쓰다듬기 반응"},
        {47, "레어 하나 더"}, {49, "레어 하나 더"},  {50, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto next = VessaRewards::next(c.level);
        ASSERT_EQ(next.has_value(), c.title.has_value()) << c.level;
        if (next) {
            EXPECT_EQ(next->title, *c.title) << c.level;
        }
    }
}

TEST(GiftTier, RawValuesOrderAndTitles)
{
    EXPECT_EQ(GiftTiers::fromRawValue(4), std::nullopt);
    EXPECT_EQ(GiftTiers::fromRawValue(-1), std::nullopt);
    EXPECT_EQ(GiftTiers::fromRawValue(2), GiftTier::epic);
    EXPECT_LT(GiftTier::fine, GiftTier::epic);
    for (GiftTier t : GiftTiers::allCases())
        EXPECT_LE(t, GiftTier::rare);

    L10n::setLanguage(AppLanguage::korean);
    EXPECT_EQ(GiftTiers::title(GiftTier::epic), QStringLiteral("희귀"));
    EXPECT_EQ(GiftTiers::title(GiftTier::fine), QStringLiteral("고급"));
    L10n::setLanguage(AppLanguage::english);
    EXPECT_EQ(GiftTiers::title(GiftTier::epic), QStringLiteral("Epic"));
    EXPECT_EQ(GiftTiers::title(GiftTier::common), QStringLiteral("Common"));
}

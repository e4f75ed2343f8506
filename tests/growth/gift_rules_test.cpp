/*
 * Checks how a gift is chosen and announced, from the waiting time and tier odds to the item
 * picked and the sentence shown. Days together and level set the gap, odds and pity limit; a roll
 * then gives a tier, and a second roll picks an item from that tier's catalogue or a neighbouring
 * one. GiftStore::item turns a saved id back into an item, with affection as the answer when
 * nothing fits. The rules take their rolls as arguments, so the tables need no random source,
 * while the text tests depend on the global language.
 */
#include "growth/gift_rules.h"
#include "growth/gift_store.h"
#include "growth/vessa_gift_talk.h"

#include "core/localization.h"
#include "support/language_guard.h"

#include <gtest/gtest.h>

using namespace pellwick;

namespace {

// Answers the catalogue's question whether an outfit has art. This version admits every outfit,
// and noArt admits none, which leaves hair and shoe colours.
bool allArt(PetOutfit)
{
    return true;
}
bool noArt(PetOutfit)
{
    return false;
}

// Ids keep the list order, which matters because pick turns a roll into a position in that list.
QStringList ids(const std::vector<GiftItem>& items)
{
    QStringList out;
    for (const auto& i : items)
        out << i.id();
    return out;
}

}  // namespace

// Affection is also what an unknown id gives, so a name that failed to parse would show up here as
// an affection item in place of the expected one.
TEST(GiftItem, EveryIdParsesBack)
{
    std::vector<GiftItem> all{GiftItem::affection()};
    for (PetOutfit o : PetOutfits::allCases())
        all.push_back(GiftItem::outfit(o));
    for (HairColor c : HairColors::allCases())
        all.push_back(GiftItem::hair(c));
    for (ShoeColor c : ShoeColors::allCases())
        all.push_back(GiftItem::shoe(c));
    for (const auto& item : all)
        EXPECT_EQ(GiftStore::item(item.id()), item) << item.id().toStdString();
}

TEST(GiftItem, ParseTable)
{
    struct Case {
        const char* id;
        GiftItem expected;
    };
    // The results fit a split at dots that drops empty parts and then needs exactly two:
    // ".outfit.lemon" passes, "outfit." and "outfit.lemon.x" do not. The first part decides which
    // names are tried, so lavender is no shoe, and capitals matter.
    const Case cases[] = {
        {"outfit.redcarpet", GiftItem::outfit(PetOutfit::redcarpet)},
        {"hair.lavender", GiftItem::hair(HairColor::lavender)},
        {"shoe.sky", GiftItem::shoe(ShoeColor::sky)},
        {"hair.blonde", GiftItem::hair(HairColor::blonde)},  // parses though no catalogue holds it
        {".outfit.lemon", GiftItem::outfit(PetOutfit::lemon)},
        {"affection", GiftItem::affection()},
        {"", GiftItem::affection()},
        {"outfit.", GiftItem::affection()},
        {".outfit", GiftItem::affection()},
        {"hat.blonde", GiftItem::affection()},
        {"outfit.Lace", GiftItem::affection()},
        {"outfit.lemon.x", GiftItem::affection()},
        {"shoe.lavender", GiftItem::affection()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GiftStore::item(QString::fromLatin1(c.id)), c.expected) << c.id;
}

TEST(GiftItem, DisplayNames)
{
    L10n::setLanguage(AppLanguage::korean);
    EXPECT_EQ(GiftItem::hair(HairColor::lavender).displayName(), QStringLiteral("머리색 · 라벤더"));
    EXPECT_EQ(GiftItem::shoe(ShoeColor::sky).displayName(), QStringLiteral("신발 · 스카이 블루"));
    EXPECT_EQ(GiftItem::affection().displayName(), QStringLiteral("베사의 마음"));
    EXPECT_EQ(GiftItem::outfit(PetOutfit::lace).displayName(), QStringLiteral("화이트 레이스"));
    // Names are rendered at each call, so the same items change language at once.
    L10n::setLanguage(AppLanguage::english);
    EXPECT_EQ(GiftItem::affection().displayName(), QStringLiteral("Vessa's heart"));
    EXPECT_EQ(GiftItem::hair(HairColor::lavender).displayName(), QStringLiteral("Hair · Lavender"));
}

TEST(GiftRules, MinimumGap)
{
    struct Case {
        std::int64_t days;
        int level;
        double seconds;
    };
    // Days set the base: 144000 seconds up to day 30, 216000 up to day 90, then 302400. Level 31
    // multiplies it by 0.85 and level 44 by 0.85 again, so day 5000 at level 50 gives 302400 x
    // 0.7225 = 218484. Zero and negative days fall in the first band.
    const Case cases[] = {
        {1, 1, 144000},    {30, 30, 144000},  {31, 30, 216000},  {90, 1, 216000},  {91, 1, 302400},
        {1, 31, 122400},   {1, 43, 122400},   {1, 44, 104040},   {31, 31, 183600}, {90, 44, 156060},
        {91, 31, 257040},  {5000, 50, 218484}, {0, 1, 144000},   {-4, 1, 144000},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(GiftRules::minimumGap(c.days, c.level), c.seconds, 1e-6) << c.days << " days, level " << c.level;
    // Leaving out the level means no discount.
    EXPECT_EQ(GiftRules::minimumGap(1), 144000);
}

TEST(GiftRules, PityAndRarePicks)
{
    EXPECT_EQ(GiftRules::pityThreshold(39), 11);
    EXPECT_EQ(GiftRules::pityThreshold(40), 8);
    const std::pair<int, int> picks[] = {{1, 0}, {44, 0}, {45, 1}, {49, 1}, {50, 2}};
    for (const auto& [level, n] : picks)
        EXPECT_EQ(GiftRules::rarePicks(level), n) << level;
}

TEST(GiftRules, Odds)
{
    struct Case {
        std::int64_t days;
        int level;
        double common, fine, epic, rare;
    };
    // Three shifts add up, and each row still totals 1. From day 100 common falls by 0.15, shared
    // out as 0.08 fine, 0.05 epic and 0.02 rare. Level 35 moves 0.06 from common to fine and epic
    // in equal parts, and level 50 moves 0.02 from common to rare.
    const Case cases[] = {
        {1, 1, 0.70, 0.22, 0.06, 0.02},    {99, 34, 0.70, 0.22, 0.06, 0.02},  {99, 35, 0.64, 0.25, 0.09, 0.02},
        {99, 49, 0.64, 0.25, 0.09, 0.02},  {99, 50, 0.62, 0.25, 0.09, 0.04},  {100, 34, 0.55, 0.30, 0.11, 0.04},
        {100, 35, 0.49, 0.33, 0.14, 0.04}, {900, 50, 0.47, 0.33, 0.14, 0.06},
    };
    for (const auto& c : cases) {
        const auto o = GiftRules::odds(c.days, c.level);
        EXPECT_NEAR(o.at(GiftTier::common), c.common, 1e-12) << c.days << "/" << c.level;
        EXPECT_NEAR(o.at(GiftTier::fine), c.fine, 1e-12) << c.days << "/" << c.level;
        EXPECT_NEAR(o.at(GiftTier::epic), c.epic, 1e-12) << c.days << "/" << c.level;
        EXPECT_NEAR(o.at(GiftTier::rare), c.rare, 1e-12) << c.days << "/" << c.level;
    }
}

TEST(GiftRules, TierAndPity)
{
    struct Case {
        double roll;
        std::int64_t sinceEpic;
        int level;
        GiftTier expected;
    };
    // Tiers are laid out from rare upwards with exclusive upper ends: at day 1, level 1, rare ends
    // at 0.02, epic at 0.08 and fine at 0.30. Once the count since the last epic reaches the
    // limit, 11 at level 39 or 8 at level 40, common and fine become epic, while a rolled rare
    // stays rare.
    const Case cases[] = {
        {0, 0, 1, GiftTier::rare},        {0.0199, 0, 1, GiftTier::rare},   {0.02, 0, 1, GiftTier::epic},
        {0.05, 0, 1, GiftTier::epic},     {0.08, 0, 1, GiftTier::fine},     {0.25, 0, 1, GiftTier::fine},
        {0.30, 0, 1, GiftTier::common},   {0.5, 0, 1, GiftTier::common},    {0.999999, 0, 1, GiftTier::common},
        {1.5, 0, 1, GiftTier::common},    // beyond the running total: common
        {0.5, 10, 39, GiftTier::common},  {0.5, 11, 39, GiftTier::epic},    {0.25, 11, 39, GiftTier::epic},
        {0, 11, 39, GiftTier::rare},      {0.5, 7, 40, GiftTier::common},   {0.5, 8, 40, GiftTier::epic},
        {0.01, 50, 40, GiftTier::rare},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GiftRules::tier(c.roll, 1, c.sinceEpic, c.level), c.expected)
            << "roll " << c.roll << ", since epic " << c.sinceEpic << ", level " << c.level;
}

TEST(GiftRules, Anniversaries)
{
    // Multiples of 365 are rare, but 0 and -365 divide evenly too and must give nothing, so a
    // positive day is required.
    const std::pair<std::int64_t, std::optional<GiftTier>> cases[] = {
        {7, GiftTier::epic},  {31, GiftTier::epic},   {100, GiftTier::rare},  {365, GiftTier::rare},
        {730, GiftTier::rare}, {1095, GiftTier::rare}, {0, std::nullopt},     {-365, std::nullopt},
        {8, std::nullopt},    {364, std::nullopt},     {366, std::nullopt},   {1, std::nullopt},
    };
    for (const auto& [day, tier] : cases)
        EXPECT_EQ(GiftRules::anniversary(day), tier) << day;
}

TEST(GiftRules, CatalogWithAndWithoutArt)
{
    const auto full = GiftRules::catalog(allArt);
    // Within a tier outfits come first, then hair, then shoes. Reordering a list would change
    // which item a given roll picks.
    EXPECT_EQ(ids(full.at(GiftTier::common)),
              (QStringList{"outfit.campus", "outfit.knit", "outfit.pleats", "hair.ash", "hair.rose", "hair.platinum",
                           "hair.cherry", "shoe.white", "shoe.black", "shoe.blush", "shoe.red"}));
    EXPECT_EQ(ids(full.at(GiftTier::fine)),
              (QStringList{"outfit.lace", "outfit.nurse", "outfit.teacher", "outfit.attendant", "hair.black",
                           "hair.lavender", "shoe.sky"}));
    EXPECT_EQ(ids(full.at(GiftTier::epic)),
              (QStringList{"outfit.office", "outfit.halter", "outfit.maid", "outfit.satin", "outfit.offshoulder",
                           "outfit.lemon", "outfit.roselace", "outfit.velvet"}));
    EXPECT_EQ(ids(full.at(GiftTier::rare)), (QStringList{"outfit.redcarpet", "outfit.champagne"}));
    size_t total = 0;
    for (const auto& [tier, items] : full)
        total += items.size();
    EXPECT_EQ(total, 28u);

    const auto bare = GiftRules::catalog(noArt);
    // Tiers left without items are missing from the map, not present with an empty list, so
    // reading them with at() would throw. Code that walks the tiers has to allow for that.
    EXPECT_EQ(bare.size(), 2u);
    EXPECT_FALSE(bare.count(GiftTier::epic));
    EXPECT_FALSE(bare.count(GiftTier::rare));
    EXPECT_EQ(bare.at(GiftTier::fine).size(), 3u);
}

TEST(GiftRules, PickIndexAndSearchOrder)
{
    GiftCatalog three{{GiftTier::rare,
                       {GiftItem::outfit(PetOutfit::redcarpet), GiftItem::outfit(PetOutfit::champagne),
                        GiftItem::hair(HairColor::ash)}}};
    // The index is the roll times the count, rounded down and held within the list: 0.99 x 3 =
    // 2.97 gives 2, and 1.0 would give 3 but is held at 2. NaN needs its own answer, since
    // converting it to an integer is undefined in C++.
    const std::pair<double, size_t> rolls[] = {{0, 0}, {0.5, 1}, {0.99, 2}, {1.0, 2}, {-0.5, 0}, {std::nan(""), 0}};
    for (const auto& [roll, index] : rolls)
        EXPECT_EQ(GiftRules::pick(GiftTier::rare, nullptr, three, roll).first, three[GiftTier::rare][index]) << roll;

    // One item per tier shows the order in which tiers are searched.
    GiftCatalog one{{GiftTier::common, {GiftItem::shoe(ShoeColor::white)}},
                    {GiftTier::fine, {GiftItem::shoe(ShoeColor::sky)}},
                    {GiftTier::epic, {GiftItem::outfit(PetOutfit::maid)}},
                    {GiftTier::rare, {GiftItem::outfit(PetOutfit::champagne)}}};
    // After the requested tier come the lower ones, nearest first, and then the higher ones, again
    // nearest first.
    const std::pair<GiftTier, std::vector<GiftTier>> orders[] = {
        {GiftTier::common, {GiftTier::common, GiftTier::fine, GiftTier::epic, GiftTier::rare}},
        {GiftTier::fine, {GiftTier::fine, GiftTier::common, GiftTier::epic, GiftTier::rare}},
        {GiftTier::epic, {GiftTier::epic, GiftTier::fine, GiftTier::common, GiftTier::rare}},
        {GiftTier::rare, {GiftTier::rare, GiftTier::epic, GiftTier::fine, GiftTier::common}},
    };
    for (const auto& [requested, order] : orders) {
        std::set<QString> taken;
        for (GiftTier expected : order) {
            const auto [item, found] = GiftRules::pick(
                requested, [&](const GiftItem& i) { return taken.count(i.id()) > 0; }, one, 0.3);
            EXPECT_EQ(found, expected) << "requested " << static_cast<int>(requested);
            // Excluding the item just picked empties its tier, which forces the next search one
            // step further. The tier returned is the one where the item was found, not the one
            // requested.
            taken.insert(item.id());
        }
        const auto [item, found] = GiftRules::pick(
            requested, [&](const GiftItem& i) { return taken.count(i.id()) > 0; }, one, 0.3);
        // With everything excluded the answer is affection, and the tier falls back to the
        // requested one.
        EXPECT_TRUE(item.isAffection());
        EXPECT_EQ(found, requested);
    }
}

TEST(GiftRules, PickWithoutOutfitArtFallsToColours)
{
    const auto bare = GiftRules::catalog(noArt);
    // Rare and epic don't exist without art, so the search drops to fine, whose first remaining
    // item is hair black.
    auto [item, found] = GiftRules::pick(GiftTier::rare, nullptr, bare, 0.0);
    EXPECT_EQ(found, GiftTier::fine);
    EXPECT_EQ(item, GiftItem::hair(HairColor::black));
    // The filter empties fine and leaves four shoes in common. The roll applies to what is left:
    // 0.99 x 4 = 3.96 gives index 3, shoe red.
    std::tie(item, found) = GiftRules::pick(
        GiftTier::epic, [](const GiftItem& i) { return i.id().startsWith("hair.") || i.id() == "shoe.sky"; }, bare,
        0.99);
    EXPECT_EQ(found, GiftTier::common);
    EXPECT_EQ(item, GiftItem::shoe(ShoeColor::red));
}

TEST(VessaGiftTalk, RevealLines)
{
    const pellwick::testing::LanguageGuard language(AppLanguage::korean);
    // For affection neither the epic tier nor the 7 days appear in the line.
    EXPECT_EQ(VessaGiftTalk::reveal(GiftItem::affection(), GiftTier::epic, 7),
              QStringLiteral("오늘은 제 마음이에요. 늘 고마워요!"));
    EXPECT_EQ(VessaGiftTalk::reveal(GiftItem::hair(HairColor::lavender), GiftTier::fine, std::nullopt),
              QStringLiteral("[고급] 머리색 · 라벤더 골라 봤어요!"));
    // A day count replaces the usual sentence with the anniversary one, which still names the
    // tier.
    EXPECT_EQ(VessaGiftTalk::reveal(GiftItem::shoe(ShoeColor::sky), GiftTier::fine, 100),
              QStringLiteral("함께한 지 100일 기념! [고급] 신발 · 스카이 블루"));
    // The announcement and the teasers are rendered on their first use in this program, which
    // another test may have made in either language: they read as one of the two and keep it.
    const QString announced = VessaGiftTalk::announce();
    const QString firstHint = VessaGiftTalk::hints().at(0);
    const bool announcedInKorean = announced == QStringLiteral("선물을 준비했어요!");
    const bool hintInKorean = firstHint == QStringLiteral("오늘 오래 같이 있으면… 뭔가 준비해 볼게요.");
    EXPECT_TRUE(announcedInKorean || announced == L10n::render("선물을 준비했어요!", AppLanguage::english));
    EXPECT_TRUE(hintInKorean ||
                firstHint == L10n::render("오늘 오래 같이 있으면… 뭔가 준비해 볼게요.", AppLanguage::english));
    // If the translation equalled the Korean text, the either-language checks above could not tell
    // the two apart.
    EXPECT_NE(L10n::render("선물을 준비했어요!", AppLanguage::english), QStringLiteral("선물을 준비했어요!"));
    EXPECT_EQ(VessaGiftTalk::hints().size(), 5);

    // Switching to the language that was not used first is what gives the next two checks meaning:
    // a line rendered anew would now differ.
    L10n::setLanguage(announcedInKorean ? AppLanguage::english : AppLanguage::korean);
    EXPECT_EQ(VessaGiftTalk::announce(), announced) << "kept in the language of its first use";
    EXPECT_EQ(VessaGiftTalk::hints().at(0), firstHint) << "kept in the language of its first use";
    L10n::setLanguage(AppLanguage::english);
    // Reveal lines, unlike the announcement, follow the current language at every call.
    EXPECT_EQ(VessaGiftTalk::reveal(GiftItem::hair(HairColor::lavender), GiftTier::fine, std::nullopt),
              QStringLiteral("[Fine] I picked Hair · Lavender for you!"));
    EXPECT_EQ(VessaGiftTalk::reveal(GiftItem::shoe(ShoeColor::sky), GiftTier::fine, 100),
              QStringLiteral("100 days together! [Fine] Shoes · Sky blue"));
    EXPECT_EQ(VessaGiftTalk::reveal(GiftItem::affection(), GiftTier::common, std::nullopt),
              QStringLiteral("Today it's just my heart. Thank you, always!"));
}

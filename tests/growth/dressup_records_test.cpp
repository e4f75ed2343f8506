#include "core/localization.h"
#include "growth/dressup_item.h"
#include "growth/dressup_look.h"
#include "growth/item_id.h"
#include "growth/pet_outfit.h"
#include "growth/vessa_rewards.h"

#include <QSet>

#include <gtest/gtest.h>

#include <set>

using namespace pellwick;

namespace {

void expectRgb(const DressupRamp::Rgb& got, const DressupRamp::Rgb& want, float tolerance = 0.0f)
{
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << "channel " << i;
}

}  // namespace

TEST(DressupColors, CatalogueRowsAndOrder)
{
    struct Row {
        HairColor color;
        const char* raw;
        int level;
        DressupRarity rarity;
    };
    const Row hair[] = {
        {HairColor::blonde, "blonde", 1, DressupRarity::common},  {HairColor::ash, "ash", 2, DressupRarity::common},
        {HairColor::rose, "rose", 4, DressupRarity::common},      {HairColor::platinum, "platinum", 7, DressupRarity::common},
        {HairColor::black, "black", 14, DressupRarity::rare},     {HairColor::cherry, "cherry", 10, DressupRarity::common},
        {HairColor::lavender, "lavender", 17, DressupRarity::rare},
    };
    ASSERT_EQ(HairColors::allCases().size(), std::size(hair));
    for (size_t i = 0; i < std::size(hair); ++i) {
        EXPECT_EQ(HairColors::allCases()[i], hair[i].color);
        EXPECT_EQ(HairColors::rawValue(hair[i].color), hair[i].raw);
        EXPECT_EQ(HairColors::fromRawValue(hair[i].raw), hair[i].color);
        EXPECT_EQ(HairColors::level(hair[i].color), hair[i].level);
        EXPECT_EQ(HairColors::rarity(hair[i].color), hair[i].rarity);
        EXPECT_EQ(HairColors::ramp(hair[i].color).has_value(), i != 0);
    }

    struct ShoeRow {
        ShoeColor color;
        const char* raw;
        int level;
        DressupRarity rarity;
    };
    const ShoeRow shoes[] = {
        {ShoeColor::original, "original", 1, DressupRarity::common}, {ShoeColor::white, "white", 3, DressupRarity::common},
        {ShoeColor::black, "black", 6, DressupRarity::common},       {ShoeColor::blush, "blush", 9, DressupRarity::common},
        {ShoeColor::red, "red", 12, DressupRarity::common},          {ShoeColor::sky, "sky", 15, DressupRarity::rare},
    };
    ASSERT_EQ(ShoeColors::allCases().size(), std::size(shoes));
    for (size_t i = 0; i < std::size(shoes); ++i) {
        EXPECT_EQ(ShoeColors::allCases()[i], shoes[i].color);
        EXPECT_EQ(ShoeColors::rawValue(shoes[i].color), shoes[i].raw);
        EXPECT_EQ(ShoeColors::fromRawValue(shoes[i].raw), shoes[i].color);
        EXPECT_EQ(ShoeColors::level(shoes[i].color), shoes[i].level);
        EXPECT_EQ(ShoeColors::rarity(shoes[i].color), shoes[i].rarity);
        EXPECT_EQ(ShoeColors::ramp(shoes[i].color).has_value(), i != 0);
    }

    // Raw values match exactly.
    EXPECT_FALSE(HairColors::fromRawValue("Ash"));
    EXPECT_FALSE(HairColors::fromRawValue(""));
    EXPECT_FALSE(ShoeColors::fromRawValue("Sky"));
}

TEST(DressupColors, SwatchesAreMidColourOrTheDrawnColour)
{
    EXPECT_EQ(HairColors::swatch(HairColor::ash), QColor(122, 94, 74));
    EXPECT_EQ(ShoeColors::swatch(ShoeColor::sky), QColor(120, 186, 236));
    EXPECT_NEAR(HairColors::swatch(HairColor::blonde).redF(), 0.93, 1e-3);
    EXPECT_NEAR(HairColors::swatch(HairColor::blonde).blueF(), 0.47, 1e-3);
    EXPECT_NEAR(ShoeColors::swatch(ShoeColor::original).greenF(), 0.85, 1e-3);
    EXPECT_EQ(ShoeColors::swatch(ShoeColor::original).alphaF(), 1.0);
}

TEST(DressupRamp, ColourAlongTheRamp)
{
    const DressupRamp ramp = *HairColors::ramp(HairColor::ash);
    expectRgb(ramp.color(-1.0f), ramp.dark);
    expectRgb(ramp.color(0.0f), ramp.dark);
    expectRgb(ramp.color(0.15f), ramp.dark);
    expectRgb(ramp.color(0.61999f), ramp.mid, 1e-4f);
    expectRgb(ramp.color(0.62f), ramp.mid);
    expectRgb(ramp.color(1.0f), ramp.light);
    expectRgb(ramp.color(1.5f), ramp.light);
    // Halfway from 0.15 to 0.62 is halfway from dark to mid.
    const auto half = ramp.color(0.385f);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(half[i], (ramp.dark[i] + ramp.mid[i]) / 2, 1e-5f);
    expectRgb(ramp.color(std::numeric_limits<float>::quiet_NaN()), ramp.dark);
    EXPECT_EQ(ramp.dark[0], 38.0f / 255.0f);
}

TEST(DressupLook, DefaultAndKey)
{
    EXPECT_TRUE(DressupLook().isDefault());
    EXPECT_EQ(DressupLook().key(), "blonde-original");
    const DressupLook black(HairColor::black);
    EXPECT_FALSE(black.isDefault());
    EXPECT_EQ(black.key(), "black-original");
    EXPECT_EQ(DressupLook(ShoeColor::sky).key(), "blonde-sky");
    EXPECT_EQ(DressupLook(HairColor::ash, ShoeColor::red).key(), "ash-red");
    EXPECT_NE(DressupLook(HairColor::ash), DressupLook(HairColor::ash, ShoeColor::red));
}

TEST(PetOutfit, CatalogueAndPictureNames)
{
    ASSERT_EQ(PetOutfits::allCases().size(), 20u);
    EXPECT_EQ(PetOutfits::allCases().front(), PetOutfit::classic);
    EXPECT_EQ(PetOutfits::allCases().back(), PetOutfit::champagne);
    std::set<QString> raws;
    for (PetOutfit o : PetOutfits::allCases()) {
        const QString raw = PetOutfits::rawValue(o);
        raws.insert(raw);
        EXPECT_EQ(PetOutfits::fromRawValue(raw), o) << raw.toStdString();
        const bool free = o == PetOutfit::classic || o == PetOutfit::coral || o == PetOutfit::navy;
        EXPECT_EQ(PetOutfits::isPremium(o), !free) << raw.toStdString();
        EXPECT_EQ(PetOutfits::level(o), free ? 1 : PetOutfits::maxLevel);
        EXPECT_FALSE(PetOutfits::displayName(o).isEmpty());
    }
    EXPECT_EQ(raws.size(), 20u);

    struct TierRow {
        PetOutfit outfit;
        std::optional<GiftTier> tier;
        std::optional<int> legacyLevel;
    };
    const TierRow tiers[] = {
        {PetOutfit::classic, std::nullopt, std::nullopt},     {PetOutfit::navy, std::nullopt, std::nullopt},
        {PetOutfit::campus, GiftTier::common, 12},            {PetOutfit::lace, GiftTier::fine, 13},
        {PetOutfit::knit, GiftTier::common, 16},              {PetOutfit::nurse, GiftTier::fine, 18},
        {PetOutfit::pleats, GiftTier::common, 19},            {PetOutfit::teacher, GiftTier::fine, 20},
        {PetOutfit::office, GiftTier::epic, 22},              {PetOutfit::attendant, GiftTier::fine, 24},
        {PetOutfit::halter, GiftTier::epic, 25},              {PetOutfit::maid, GiftTier::epic, 27},
        {PetOutfit::satin, GiftTier::epic, 28},               {PetOutfit::offshoulder, GiftTier::epic, std::nullopt},
        {PetOutfit::lemon, GiftTier::epic, std::nullopt},     {PetOutfit::roselace, GiftTier::epic, std::nullopt},
        {PetOutfit::velvet, GiftTier::epic, std::nullopt},    {PetOutfit::redcarpet, GiftTier::rare, std::nullopt},
        {PetOutfit::champagne, GiftTier::rare, std::nullopt},
    };
    for (const TierRow& row : tiers) {
        EXPECT_EQ(PetOutfits::giftTier(row.outfit), row.tier) << PetOutfits::rawValue(row.outfit).toStdString();
        EXPECT_EQ(PetOutfits::legacyLevel(row.outfit), row.legacyLevel) << PetOutfits::rawValue(row.outfit).toStdString();
    }
    EXPECT_EQ(PetOutfits::legacyLevel(PetOutfit::campus), VessaRewards::campusOutfit);
    EXPECT_FALSE(PetOutfits::fromRawValue("Lace"));
    EXPECT_EQ(PetOutfits::fromRawValue("lace"), PetOutfit::lace);

    EXPECT_EQ(PetOutfits::walkResource(PetOutfit::classic), "thermal-muse-walk-casual-v1");
    EXPECT_EQ(PetOutfits::walkResource(PetOutfit::lace), "thermal-muse-walk-lace-v1");
    EXPECT_EQ(PetOutfits::directionalWalkResource(PetOutfit::classic, false), "thermal-muse-walkback-casual-v1");
    EXPECT_EQ(PetOutfits::directionalWalkResource(PetOutfit::redcarpet, true), "thermal-muse-walkfront-redcarpet-v1");
    EXPECT_EQ(PetOutfits::motionSuffix(PetOutfit::classic), "");
    EXPECT_EQ(PetOutfits::motionSuffix(PetOutfit::maid), "-maid");
    EXPECT_EQ(PetOutfits::outfitSheetResource(PetOutfit::lace), "thermal-muse-outfit-lace-v1");

    EXPECT_EQ(PetOutfits::spriteResource(PetOutfit::classic, MuseCharacter::rose, 2),
              MuseCharacters::spriteResource(MuseCharacter::rose, 2));
    for (MuseCharacter c : MuseCharacters::allCases())
        for (int pose : {0, 2})
            EXPECT_EQ(PetOutfits::spriteResource(PetOutfit::lace, c, pose), "thermal-muse-outfit-lace-v1");

    EXPECT_TRUE(PetOutfits::isOffered(PetOutfit::lace, MuseCharacter::blonde));
    EXPECT_FALSE(PetOutfits::isOffered(PetOutfit::lace, MuseCharacter::midnight));
    EXPECT_FALSE(PetOutfits::isOffered(PetOutfit::coral, MuseCharacter::rose));
    for (MuseCharacter c : MuseCharacters::allCases())
        EXPECT_TRUE(PetOutfits::isOffered(PetOutfit::classic, c));
}

// The identifiers every store persists; the gift store parses the same texts.
TEST(ItemIds, ParseTable)
{
    struct Case {
        const char* id;
        std::optional<ItemIds::Item> item;
    };
    const Case cases[] = {
        {"hair.lavender", HairColor::lavender},
        {"hair.blonde", HairColor::blonde},
        {"shoe.sky", ShoeColor::sky},
        {"shoe.original", ShoeColor::original},
        {"outfit.redcarpet", PetOutfit::redcarpet},
        {"outfit.classic", PetOutfit::classic},
        {".outfit.lemon", PetOutfit::lemon},  // a leading dot is skipped
        {"..hair.ash", HairColor::ash},
        {"hair", std::nullopt},
        {"hair.", std::nullopt},
        {".hair", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"outfit.", std::nullopt},
        {"affection", std::nullopt},
        {"hat.blonde", std::nullopt},
        {"shoe.gold", std::nullopt},
        {"hair.blonde.x", std::nullopt},  // the second dot stays in the raw value
        {"hair..ash", std::nullopt},
        {"Hair.ash", std::nullopt},
        {"hair.Ash", std::nullopt},
        {"shoe.blonde", std::nullopt},   // a hair raw value under shoe
        {"outfit.ash", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemIds::parse(QString::fromUtf8(c.id)), c.item) << c.id;

    const auto pieces = ItemIds::split("hair.ash.x");
    ASSERT_TRUE(pieces);
    EXPECT_EQ(pieces->kind, "hair");
    EXPECT_EQ(pieces->value, "ash.x");
}

TEST(ItemIds, EveryIdParsesBack)
{
    for (PetOutfit o : PetOutfits::allCases())
        EXPECT_EQ(ItemIds::parse(ItemIds::outfit(o)), ItemIds::Item{o});
    for (HairColor c : HairColors::allCases())
        EXPECT_EQ(ItemIds::parse(ItemIds::hair(c)), ItemIds::Item{c});
    for (ShoeColor c : ShoeColors::allCases())
        EXPECT_EQ(ItemIds::parse(ItemIds::shoe(c)), ItemIds::Item{c});
    for (const DressupItem& item : DressupItem::allItems())
        EXPECT_EQ(DressupItem::fromId(item.id()), item) << item.id().toStdString();
}

TEST(DressupItem, TableAndDroppable)
{
    struct Row {
        const char* id;
        int level;
        DressupRarity rarity;
        bool isDefault;
    };
    const Row rows[] = {
        {"hair.blonde", 1, DressupRarity::common, true},    {"hair.ash", 2, DressupRarity::common, false},
        {"hair.rose", 4, DressupRarity::common, false},     {"hair.platinum", 7, DressupRarity::common, false},
        {"hair.black", 14, DressupRarity::rare, false},     {"hair.cherry", 10, DressupRarity::common, false},
        {"hair.lavender", 17, DressupRarity::rare, false},  {"shoe.original", 1, DressupRarity::common, true},
        {"shoe.white", 3, DressupRarity::common, false},    {"shoe.black", 6, DressupRarity::common, false},
        {"shoe.blush", 9, DressupRarity::common, false},    {"shoe.red", 12, DressupRarity::common, false},
        {"shoe.sky", 15, DressupRarity::rare, false},
    };
    ASSERT_EQ(DressupItem::allItems().size(), std::size(rows));
    std::vector<QString> droppable;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const DressupItem& item = DressupItem::allItems()[i];
        EXPECT_EQ(item.id(), rows[i].id);
        EXPECT_EQ(item.level(), rows[i].level);
        EXPECT_EQ(item.rarity(), rows[i].rarity);
        EXPECT_EQ(item.isDefault(), rows[i].isDefault);
        if (!rows[i].isDefault)
            droppable.push_back(rows[i].id);
    }
    ASSERT_EQ(DressupItem::droppable().size(), 11u);
    for (size_t i = 0; i < droppable.size(); ++i)
        EXPECT_EQ(DressupItem::droppable()[i].id(), droppable[i]);

    // Outfits are gift items, never dress-up items.
    EXPECT_FALSE(DressupItem::fromId("outfit.lace"));
    EXPECT_FALSE(DressupItem::fromId("hair"));
    EXPECT_FALSE(DressupItem::fromId("hair."));
    EXPECT_EQ(DressupItem::hair(HairColor::ash), *DressupItem::fromId("hair.ash"));
    EXPECT_NE(DressupItem::hair(HairColor::black), DressupItem::shoe(ShoeColor::black));
    QSet<DressupItem> set;
    for (const DressupItem& item : DressupItem::allItems())
        set.insert(item);
    set.insert(*DressupItem::fromId("shoe.black"));
    EXPECT_EQ(set.size(), 13);
}

TEST(DressupRules, BoxesAndOpening)
{
    EXPECT_EQ(DressupRules::rareChance(DressupBox::work), 0.2);
    EXPECT_EQ(DressupRules::rareChance(DressupBox::weekly), 0.5);

    struct Case {
        DressupBox box;
        double rarityRoll;
        double pickRoll;
        const char* id;
    };
    const Case cases[] = {
        {DressupBox::work, 0.2, 0.0, "hair.ash"},        // exactly the chance is common
        {DressupBox::work, 0.19, 0.0, "hair.black"},
        {DressupBox::streak, 0.49, 0.0, "hair.black"},
        {DressupBox::weekly, 0.1, 0.99, "shoe.sky"},
        {DressupBox::weekly, 0.1, 0.0, "hair.black"},
        {DressupBox::weekly, 0.1, 1.0, "shoe.sky"},      // the index is capped
        {DressupBox::work, 0.5, 0.5, "shoe.white"},      // index 4 of the common pool
        {DressupBox::surf, 0.9, 0.999, "shoe.red"},
        {DressupBox::surf, 0.9, -3.0, "hair.ash"},       // out-of-range rolls are clamped
        {DressupBox::surf, 0.9, std::numeric_limits<double>::quiet_NaN(), "hair.ash"},
        {DressupBox::surf, 7.0, 0.5, "shoe.white"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DressupRules::open(c.box, c.rarityRoll, c.pickRoll).id(), c.id)
            << DressupBoxes::rawValue(c.box).toStdString() << " " << c.rarityRoll << " " << c.pickRoll;
}

TEST(DressupRules, WorkBoxesAndByteDelta)
{
    EXPECT_EQ(DressupRules::workBoxes(3599), 0);
    EXPECT_EQ(DressupRules::workBoxes(3600), 1);
    EXPECT_EQ(DressupRules::workBoxes(7200), 2);
    EXPECT_EQ(DressupRules::workBoxes(50'000), 3);
    EXPECT_EQ(DressupRules::workBoxes(-5), 0);
    EXPECT_EQ(DressupRules::workBoxes(std::numeric_limits<double>::infinity()), 3);
    EXPECT_EQ(DressupRules::workBoxes(std::numeric_limits<double>::quiet_NaN()), 0);

    EXPECT_EQ(DressupRules::byteDelta(100, 50), 4'294'967'246u);
    EXPECT_EQ(DressupRules::byteDelta(5'000'000'000u, 10), 0u);
    EXPECT_EQ(DressupRules::byteDelta(77, 77), 0u);
    EXPECT_EQ(DressupRules::byteDelta(10, 5'000'000'000u), 4'999'999'990u);
    EXPECT_EQ(DressupRules::byteDelta(0xFFFF'FFFFu, 0), 1u);
}

TEST(DressupBoxes, RawValuesAndRarity)
{
    const char* raws[] = {"work", "surf", "streak", "weekly"};
    ASSERT_EQ(DressupBoxes::allCases().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(DressupBoxes::rawValue(DressupBoxes::allCases()[i]), raws[i]);
        EXPECT_EQ(DressupBoxes::fromRawValue(raws[i]), DressupBoxes::allCases()[i]);
        EXPECT_EQ(DressupBoxes::isRare(DressupBoxes::allCases()[i]), i >= 2);
    }
    EXPECT_FALSE(DressupBoxes::fromRawValue("Work"));
}

TEST(DressupNames, EnglishAndKorean)
{
    struct Row {
        QString english;
        QString korean;
    };
    const std::vector<std::pair<HairColor, Row>> hair = {
        {HairColor::blonde, {"Natural blonde", "기본 금발"}}, {HairColor::ash, {"Ash brown", "애쉬 브라운"}},
        {HairColor::rose, {"Rose pink", "로즈 핑크"}},        {HairColor::platinum, {"Platinum", "플래티넘"}},
        {HairColor::black, {"Black", "블랙"}},                {HairColor::cherry, {"Cherry red", "체리 레드"}},
        {HairColor::lavender, {"Lavender", "라벤더"}},
    };
    const std::vector<std::pair<ShoeColor, Row>> shoes = {
        {ShoeColor::original, {"Outfit default", "의상 기본"}}, {ShoeColor::white, {"White", "화이트"}},
        {ShoeColor::black, {"Black", "블랙"}},                  {ShoeColor::blush, {"Blush pink", "블러시 핑크"}},
        {ShoeColor::red, {"Red", "레드"}},                      {ShoeColor::sky, {"Sky blue", "스카이 블루"}},
    };
    const char* outfits[] = {"Summer Classic", "Sunset Coral",   "Marine Navy",   "Campus Days",     "White Lace",
                             "Lavender Knit",  "White Nurse",    "Blush Pleats",  "Ms. Vessa",       "Office Blanc",
                             "Sky Crew",       "Cherry Halter",  "Café Maid",     "Midnight Satin",  "White Ruffle",
                             "Lemon Sundress", "Rose Lace Night", "Black Velvet", "Red Carpet",      "Champagne Party"};

    L10n::setLanguage(AppLanguage::english);
    for (const auto& [c, row] : hair)
        EXPECT_EQ(HairColors::displayName(c), row.english);
    for (const auto& [c, row] : shoes)
        EXPECT_EQ(ShoeColors::displayName(c), row.english);
    for (size_t i = 0; i < PetOutfits::allCases().size(); ++i)
        EXPECT_EQ(PetOutfits::displayName(PetOutfits::allCases()[i]), QString::fromUtf8(outfits[i]));
    EXPECT_EQ(DressupItem::hair(HairColor::ash).displayName(), "Hair · Ash brown");
    EXPECT_EQ(DressupItem::shoe(ShoeColor::sky).displayName(), "Shoes · Sky blue");
    EXPECT_EQ(DressupRarities::title(DressupRarity::rare), "Rare");
    EXPECT_EQ(DressupBoxes::title(DressupBox::weekly), "Weekly goal box");

    L10n::setLanguage(AppLanguage::korean);
    for (const auto& [c, row] : hair)
        EXPECT_EQ(HairColors::displayName(c), row.korean);
    for (const auto& [c, row] : shoes)
        EXPECT_EQ(ShoeColors::displayName(c), row.korean);
    EXPECT_EQ(DressupItem::hair(HairColor::ash).displayName(), "머리색 · 애쉬 브라운");
    EXPECT_EQ(DressupItem::shoe(ShoeColor::red).displayName(), "신발 · 레드");
    EXPECT_EQ(DressupRarities::title(DressupRarity::common), "보통");
    EXPECT_EQ(DressupBoxes::title(DressupBox::streak), "연속 출석 상자");
    EXPECT_EQ(PetOutfits::displayName(PetOutfit::teacher), "베사 선생님");
    L10n::resetForTesting();
}

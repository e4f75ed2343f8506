/*
 * Checks the companion characters, the mood picked from a CPU figure and the size of the pet
 * window against fixed tables of expected values. Texts that depend on the language run in a
 * fixture that selects Korean on top of an in-memory store; the other tests need no set-up. Raw
 * values, resource names and Korean wording are pinned letter by letter, so changing one of those
 * strings means changing it here too.
 */
#include "core/localization.h"
#include "core/muse_character.h"
#include "core/pet_sizing.h"
#include "core/thermal_mood.h"

#include "platform/key_value_store.h"

#include <gtest/gtest.h>

#include <limits>

using namespace pellwick;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The store is a member, so it outlives TearDown(), which takes it out of use before it is
// destroyed. The reset comes after the store is installed, so no language loaded by an earlier
// test is carried over.
class InKorean : public ::testing::Test {
protected:
    void SetUp() override
    {
        installStandardDefaults(&store);
        L10n::resetForTesting();
        L10n::setLanguage(AppLanguage::korean);
    }
    void TearDown() override
    {
        installStandardDefaults(nullptr);
        L10n::resetForTesting();
    }
    MemoryKeyValueStore store;
};

}  // namespace

TEST(MuseCharacter, RawValuesAndResources)
{
    QStringList raws;
    for (const MuseCharacter c : MuseCharacters::allCases()) {
        raws << MuseCharacters::rawValue(c);
        EXPECT_EQ(MuseCharacters::fromRawValue(MuseCharacters::rawValue(c)), c);
    }
    EXPECT_EQ(raws, (QStringList{"blonde", "midnight", "lavender", "chestnut", "rose"}));
    // The lookup minds upper and lower case and has no default character to fall back on.
    EXPECT_FALSE(MuseCharacters::fromRawValue(QStringLiteral("Blonde")));
    EXPECT_FALSE(MuseCharacters::fromRawValue(QString()));

    EXPECT_FALSE(MuseCharacters::isPremium(MuseCharacter::blonde));
    EXPECT_FALSE(MuseCharacters::isPremium(MuseCharacter::midnight));
    EXPECT_TRUE(MuseCharacters::isPremium(MuseCharacter::rose));

    EXPECT_EQ(MuseCharacters::spriteResource(MuseCharacter::midnight), QStringLiteral("thermal-muse-dark-sprites-v2"));
    EXPECT_EQ(MuseCharacters::menuResource(MuseCharacter::blonde), QStringLiteral("thermal-muse-menu-icons-v1"));
    EXPECT_EQ(MuseCharacters::menuResource(MuseCharacter::lavender), QStringLiteral("premium-lavender-sprites-v2"));
    // The second argument picks the sheet: chestnut gets v3 at 3, but v2 at 0 and at -1. Blonde
    // stays on v2 even at 3.
    EXPECT_EQ(MuseCharacters::spriteResource(MuseCharacter::chestnut, 0), QStringLiteral("premium-chestnut-sprites-v2"));
    EXPECT_EQ(MuseCharacters::spriteResource(MuseCharacter::chestnut, 3), QStringLiteral("premium-chestnut-sprites-v3"));
    EXPECT_EQ(MuseCharacters::spriteResource(MuseCharacter::chestnut, -1), QStringLiteral("premium-chestnut-sprites-v2"));
    EXPECT_EQ(MuseCharacters::spriteResource(MuseCharacter::blonde, 3), QStringLiteral("thermal-muse-sprites-v2"));

    EXPECT_TRUE(CompanionRoster::isLiving(MuseCharacter::blonde));
    EXPECT_FALSE(CompanionRoster::isLiving(MuseCharacter::midnight));
    EXPECT_EQ(CompanionRoster::living().size(), 1u);
}

TEST_F(InKorean, CompanionTexts)
{
    EXPECT_EQ(MuseCharacters::displayName(MuseCharacter::rose), QStringLiteral("투바"));
    EXPECT_EQ(MuseCharacters::subtitle(MuseCharacter::midnight), QStringLiteral("차분한 밤의 온도"));
    EXPECT_FALSE(MuseCharacters::previewMessage(MuseCharacter::blonde));
    EXPECT_FALSE(MuseCharacters::previewMessage(MuseCharacter::midnight));
    EXPECT_EQ(MuseCharacters::previewMessage(MuseCharacter::chestnut), QStringLiteral("오늘부터 네 옆자리, 나 어때?"));
}

TEST_F(InKorean, MoodLinesPerCompanion)
{
    EXPECT_EQ(ThermalMoods::message(ThermalMood::cool, MuseCharacter::midnight),
              QStringLiteral("베사는 지금 여유로워요."));
    EXPECT_EQ(ThermalMoods::message(ThermalMood::cool, MuseCharacter::rose), QStringLiteral("너랑 있으니 좋네"));
    EXPECT_EQ(ThermalMoods::compactMessage(ThermalMood::hot, MuseCharacter::blonde), QStringLiteral("팬이 필요해요"));
    EXPECT_EQ(ThermalMoods::compactMessage(ThermalMood::hot, MuseCharacter::lavender),
              QStringLiteral("우리, 잠깐… 너무 뜨거워."));
}

TEST(ThermalMood, FromTotalCpu)
{
    // The rows fit default limits of 100, 300 and 600, where a limit itself belongs to the higher
    // stage: 99.9 is cool, 100 is warm. NaN is below no limit, so it ends at overload just as
    // infinity does.
    const struct {
        double cpu;
        ThermalMood mood;
    } defaults[] = {
        {0, ThermalMood::cool},      {99.9, ThermalMood::cool},        {100, ThermalMood::warm},
        {299.99, ThermalMood::warm}, {300, ThermalMood::hot},          {600, ThermalMood::overload},
        {10000, ThermalMood::overload}, {-5, ThermalMood::cool},       {kNaN, ThermalMood::overload},
        {kInf, ThermalMood::overload},
    };
    for (const auto& c : defaults)
        EXPECT_EQ(ThermalMoods::from(c.cpu), c.mood) << c.cpu;

    // Equal thresholds: the lower of the two stages is never shown.
    EXPECT_EQ(ThermalMoods::from(299, 300, 300, 600), ThermalMood::cool);
    EXPECT_EQ(ThermalMoods::from(300, 300, 300, 600), ThermalMood::hot);
    // Out-of-order thresholds follow the steps as written.
    EXPECT_EQ(ThermalMoods::from(250, 300, 200, 600), ThermalMood::cool);
    // 350 is past both 300 and 200, so the first limit above it is 600, which means hot.
    EXPECT_EQ(ThermalMoods::from(350, 300, 200, 600), ThermalMood::hot);
    // A threshold that is not a number does not stop anything.
    EXPECT_EQ(ThermalMoods::from(50, kNaN, 300, 600), ThermalMood::warm);

    const auto stages = CharacterStages::make(10, 20, 30);
    ASSERT_TRUE(stages);
    EXPECT_EQ(ThermalMoods::from(25, *stages), ThermalMood::hot);

    // The sprite index has to equal the position in allCases(), counted from 0, so the two can
    // only change together.
    int index = 0;
    for (const ThermalMood m : ThermalMoods::allCases())
        EXPECT_EQ(ThermalMoods::spriteIndex(m), index++);
    EXPECT_EQ(ThermalMoods::menuSymbol(ThermalMood::overload), QStringLiteral("exclamationmark.triangle.fill"));
}

TEST(PetSizing, ClampAndSizes)
{
    EXPECT_EQ(PetSizing::clamped(0.5), 0.7);
    EXPECT_EQ(PetSizing::clamped(2.5), 2.0);
    EXPECT_EQ(PetSizing::clamped(1.25), 1.25);
    // Values that are not finite give 1.0, not the nearer bound: infinity does not become 2.0.
    for (const double bad : {kNaN, kInf, -kInf})
        EXPECT_EQ(PetSizing::clamped(bad), 1.0);

    EXPECT_EQ(PetSizing::canvas(1.0), QSizeF(124, 148));
    EXPECT_EQ(PetSizing::canvas(2.0), QSizeF(248, 296));
    EXPECT_NEAR(PetSizing::canvas(0.7).width(), 86.8, 1e-9);
    EXPECT_NEAR(PetSizing::canvas(0.7).height(), 103.6, 1e-9);

    // The rows fit the canvas plus 20 in width and 88 in height, rounded up, with a width of at
    // least 180. At 1.3 the canvas is 161.2 by 192.4, which makes 181.2 by 280.4 and so 182 by
    // 281. Scales are clamped first: 0.1 gives the panel of 0.7, and 50 that of 2.0.
    const struct {
        double scale;
        QSizeF panel;
    } panels[] = {{1.0, {180, 236}}, {0.7, {180, 192}}, {1.3, {182, 281}}, {2.0, {268, 384}},
                  {0.1, {180, 192}}, {kNaN, {180, 236}}, {50, {268, 384}}};
    for (const auto& c : panels)
        EXPECT_EQ(PetSizing::panel(c.scale), c.panel) << c.scale;
}

/*
 * Checks the three adjustable load thresholds, from the text a user types to the stored
 * preferences. Text is parsed into a number, three numbers form a valid set only when they are in
 * range and in order, and a draft holds one editable row per threshold until all of them can be
 * applied together. Rows are either a preset or custom, and the set of custom rows is tracked by
 * stage number: 2 for warm, 3 for hot and 4 for overload. Invalid input gives an empty result or
 * false.
 */
#include "core/character_stage_draft.h"
#include "core/character_stage_preferences.h"
#include "core/character_stages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pellwick;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Builds expected values. A gtest ASSERT cannot be used in a function that returns a value, so a
// bad triple is reported as a failure and the defaults stand in to keep the test running.
CharacterStages stages(double w, double h, double o)
{
    const auto s = CharacterStages::make(w, h, o);
    EXPECT_TRUE(s.has_value()) << w << " " << h << " " << o;
    return s.value_or(CharacterStages::defaults());
}

}  // namespace

TEST(CharacterStagesParse, AcceptsTheNumberForms)
{
    // Surrounding white space and leading zeros are accepted, commas must split the digits into
    // groups of three, and the upper limit of 10000 is itself allowed.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"150", 150},      {"  150\n", 150},  {"007", 7},        {"1,200", 1200},
        {"10,000", 10000}, {"1,234.5", 1234.5}, {"0", 0},        {"\t0.25 ", 0.25},
        {"9,999.999", 9999.999}, {"10000.0", 10000},
    };
    for (const auto& c : cases) {
        const auto v = CharacterStages::parse(QString::fromUtf8(c.text));
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(*v, c.value) << c.text;
    }
    // Unicode white space around the number counts as white space.
    EXPECT_EQ(CharacterStages::parse(QString::fromUtf8("\u00a0\u3000150\u2028")), 150.0);
}

TEST(CharacterStagesParse, RejectsEverythingElse)
{
    // Signs, exponents, hex and digits outside ASCII are refused, a point needs digits on both
    // sides, and a comma must be followed by exactly three digits, so 1,20 fails. 10,000.01 is
    // well formed but above the limit.
    const char* cases[] = {
        "",       "   ",     "-5",     "+5",     "1e3",      ".5",          "5.",   "1,20",
        "1200,000", "12 000", "10001",  "10,000.01", "1,2345",  "1,000,",       "1..5", "0x10",
        "٣",      "１５０",   "1,000.", "nan",   "inf",      "1.5.5",       ",100", "1000,000",
    };
    for (const char* c : cases)
        EXPECT_FALSE(CharacterStages::parse(QString::fromUtf8(c)).has_value()) << c;
}

TEST(CharacterStagesText, WholeValuesHaveNoPointAndTextReadsBack)
{
    EXPECT_EQ(CharacterStages::text(100), QStringLiteral("100"));
    EXPECT_EQ(CharacterStages::text(0), QStringLiteral("0"));
    // Negative zero loses its sign, which matters because the parser refuses a leading minus.
    EXPECT_EQ(CharacterStages::text(-0.0), QStringLiteral("0"));
    EXPECT_EQ(CharacterStages::text(150.5), QStringLiteral("150.5"));
    EXPECT_EQ(CharacterStages::text(0.25), QStringLiteral("0.25"));
    EXPECT_EQ(CharacterStages::text(10000), QStringLiteral("10000"));

    // Tiny, fractional and whole values: the text never uses an exponent and parses back exactly.
    const double values[] = {0.0,     1e-7,   5e-324, std::numeric_limits<double>::min(), 0.1, 1.0 / 3.0,
                             1234.5678, 99.99, 100,    9999.999999999998, 10000, std::nextafter(10000.0, 0.0)};
    for (const double v : values) {
        const QString text = CharacterStages::text(v);
        EXPECT_FALSE(text.contains(QLatin1Char('e'))) << text.toStdString();
        const auto back = CharacterStages::parse(text);
        ASSERT_TRUE(back.has_value()) << text.toStdString();
        EXPECT_EQ(*back, v) << text.toStdString();
    }
}

TEST(CharacterStages, ValidityOfThresholds)
{
    // The first of the four values is the fixed start at 0; only the other three are passed to
    // make.
    EXPECT_EQ(CharacterStages::defaults().values(), (std::array<double, 4>{0, 100, 300, 600}));
    // Thresholds may be equal but never fall from one to the next, and both 0 and 10000 are
    // allowed.
    EXPECT_TRUE(CharacterStages::make(100, 100, 100));
    EXPECT_TRUE(CharacterStages::make(0, 0, 10000));
    EXPECT_FALSE(CharacterStages::make(100, 99, 600));
    EXPECT_FALSE(CharacterStages::make(100, 600, 599));
    EXPECT_FALSE(CharacterStages::make(-1, 300, 600));
    EXPECT_FALSE(CharacterStages::make(100, 300, 10000.5));
    // Comparisons with NaN are false, so a check written as "reject if too large or out of order"
    // would let it through. Each position is tried for that reason.
    for (const double bad : {kNaN, kInf, -kInf}) {
        EXPECT_FALSE(CharacterStages::make(bad, 300, 600));
        EXPECT_FALSE(CharacterStages::make(100, bad, 600));
        EXPECT_FALSE(CharacterStages::make(100, 300, bad));
    }
    // The text form fails as a whole when one field does not parse, here because 1,00 is badly
    // grouped. Text that parses still has to pass the order check, as 300 before 200 shows below.
    const auto fromText = CharacterStages::make(QStringLiteral("1,00"), QStringLiteral("300"), QStringLiteral("600"));
    EXPECT_FALSE(fromText);
    const auto good = CharacterStages::make(QStringLiteral(" 1,000"), QStringLiteral("2,000.5"), QStringLiteral("3000"));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->warm(), 1000);
    EXPECT_EQ(good->hot(), 2000.5);
    EXPECT_EQ(good->overload(), 3000);
    EXPECT_FALSE(CharacterStages::make(QStringLiteral("300"), QStringLiteral("200"), QStringLiteral("600")));
}

TEST(CharacterStageInput, BuildingARow)
{
    const auto& presets = CharacterStageDraft::warmPresets();
    // 120 is not among the presets, so the row becomes custom by itself. Unlike choosing custom
    // later through select, building it this way does not start editing.
    const CharacterStageInput custom(120, presets);
    EXPECT_TRUE(custom.isCustom());
    EXPECT_EQ(custom.text, QStringLiteral("120"));
    EXPECT_FALSE(custom.isEditing);

    const CharacterStageInput preset(100, presets);
    EXPECT_EQ(preset.choice, CharacterStageChoice::preset(100));
    EXPECT_EQ(preset.text, QStringLiteral("100"));

    // The third argument keeps a row custom although 100 is a preset, so a user's choice of custom
    // survives a value that happens to match.
    const CharacterStageInput forced(100, presets, true);
    EXPECT_TRUE(forced.isCustom());
    EXPECT_EQ(forced.text, QStringLiteral("100"));
    EXPECT_EQ(forced.value(), 100.0);

    EXPECT_TRUE(CharacterStageInput(100, {}).isCustom());
}

TEST(CharacterStageInput, SelectingAndEditing)
{
    CharacterStageInput row(100, CharacterStageDraft::warmPresets());
    row.beginEditing();  // a preset row does not edit
    EXPECT_FALSE(row.isEditing);

    // Switching to custom keeps the preset's number as the starting text and opens the row for
    // editing.
    row.select(CharacterStageChoice::custom());
    EXPECT_TRUE(row.isCustom());
    EXPECT_TRUE(row.isEditing);
    EXPECT_EQ(row.text, QStringLiteral("100"));

    row.text = QStringLiteral("1,200.50");
    EXPECT_EQ(row.value(), 1200.5);
    // Finishing rewrites readable text in its plain form: 1,200.50 parses to 1200.5 and is shown
    // as 1200.5.
    row.finishEditing();
    EXPECT_EQ(row.text, QStringLiteral("1200.5"));
    EXPECT_FALSE(row.isEditing);

    row.beginEditing();
    row.text = QStringLiteral("abc");
    EXPECT_FALSE(row.value());
    // Unreadable text stays as typed, yet the row still leaves editing. The draft's own
    // finishEditing is stricter and changes nothing on failure.
    row.finishEditing();
    EXPECT_EQ(row.text, QStringLiteral("abc"));
    EXPECT_FALSE(row.isEditing);

    row.beginEditing();
    // Picking a preset replaces the unreadable text and ends editing, so the row has a value
    // again.
    row.select(CharacterStageChoice::preset(150));
    EXPECT_EQ(row.text, QStringLiteral("150"));
    EXPECT_FALSE(row.isEditing);
    EXPECT_EQ(row.value(), 150.0);
}

TEST(CharacterStageChoice, PresetsCompareByValue)
{
    EXPECT_EQ(CharacterStageChoice::preset(0.0), CharacterStageChoice::preset(-0.0));
    EXPECT_EQ(qHash(CharacterStageChoice::preset(0.0)), qHash(CharacterStageChoice::preset(-0.0)));
    EXPECT_NE(CharacterStageChoice::preset(100), CharacterStageChoice::preset(150));
    EXPECT_NE(CharacterStageChoice::preset(100), CharacterStageChoice::custom());
    EXPECT_EQ(CharacterStageChoice::custom(), CharacterStageChoice::custom());
}

TEST(CharacterStageDraft, BuildsRowsFromStagesAndCustomSet)
{
    // Warm is custom because 120 is no preset, hot because 3 is in the set although 300 is a
    // preset. 7 names no row and is dropped.
    const CharacterStageDraft draft(stages(120, 300, 600), {3, 7});
    EXPECT_TRUE(draft.warm.isCustom());
    EXPECT_TRUE(draft.hot.isCustom());
    EXPECT_FALSE(draft.overload.isCustom());
    EXPECT_EQ(draft.customStages(), (std::set<int>{2, 3}));
    EXPECT_TRUE(draft.usesCustom());
    EXPECT_FALSE(draft.isEditing());
    EXPECT_EQ(draft.stages(), stages(120, 300, 600));

    const CharacterStageDraft plain(CharacterStages::defaults());
    EXPECT_FALSE(plain.usesCustom());
    EXPECT_TRUE(plain.customStages().empty());
}

TEST(CharacterStageDraft, InvalidDraftChangesNothing)
{
    CharacterStageDraft draft(CharacterStages::defaults());
    draft.warm.select(CharacterStageChoice::custom());
    // 350 is a valid number but exceeds the hot threshold of 300, so the rows cannot form a valid
    // set together.
    draft.warm.text = QStringLiteral("350");
    EXPECT_FALSE(draft.stages());
    // Comparing against a full copy shows that a refused finish leaves every row's text, choice
    // and editing state alone.
    const CharacterStageDraft before = draft;
    EXPECT_FALSE(draft.finishEditing());
    EXPECT_EQ(draft, before);
    EXPECT_TRUE(draft.isEditing());

    draft.warm.text = QStringLiteral("ten");
    const CharacterStageDraft unparsable = draft;
    EXPECT_FALSE(draft.finishEditing());
    EXPECT_EQ(draft, unparsable);
}

TEST(CharacterStageDraft, ApplyingNormalizesEveryRow)
{
    CharacterStageDraft draft(CharacterStages::defaults());
    draft.warm.select(CharacterStageChoice::custom());
    draft.warm.text = QStringLiteral(" 1,00.5 ");  // not a number form
    EXPECT_FALSE(draft.finishEditing());
    // The warm row can be corrected without selecting custom again, since the refused finish left
    // it in editing.
    draft.warm.text = QStringLiteral(" 120.50 ");
    draft.overload.select(CharacterStageChoice::custom());
    draft.overload.text = QStringLiteral("1,000");
    ASSERT_TRUE(draft.finishEditing());
    EXPECT_EQ(draft.warm.text, QStringLiteral("120.5"));
    EXPECT_EQ(draft.overload.text, QStringLiteral("1000"));
    EXPECT_FALSE(draft.isEditing());
    // The untouched hot row keeps 300, which fits between 120.5 and 1000.
    EXPECT_EQ(draft.stages(), stages(120.5, 300, 1000));
    EXPECT_EQ(draft.customStages(), (std::set<int>{2, 4}));
}

TEST(CharacterStagePreferences, NormalizesTheCustomSet)
{
    EXPECT_TRUE(CharacterStagePreferences(CharacterStages::defaults()).customStages().empty());
    EXPECT_EQ(CharacterStagePreferences(CharacterStages::defaults(), {3, 7}).customStages(), (std::set<int>{3}));
    // Stage 1 is dropped along with the numbers outside the range, because its start at 0 cannot
    // be adjusted.
    EXPECT_EQ(CharacterStagePreferences(CharacterStages::defaults(), {1, 0, -2, 4}).customStages(),
              (std::set<int>{4}));
    // A threshold that is no preset adds its stage to the set, so leaving 2 out or naming it gives
    // equal preferences.
    const CharacterStagePreferences implied(stages(120, 300, 600));
    EXPECT_EQ(implied.customStages(), (std::set<int>{2}));
    EXPECT_EQ(implied, CharacterStagePreferences(stages(120, 300, 600), {2}));
    EXPECT_EQ(implied.stages(), stages(120, 300, 600));
}

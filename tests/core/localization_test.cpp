/*
 * Follows a text from its parts to the finished string: the builder makes a template with numbered
 * placeholders and a list of values, render() looks the template up for English, and the values
 * are filled in last. The current language is kept between calls, so tests that depend on it use a
 * fixture with its own in-memory store; the others name the language or need none. Durations,
 * clock times and the list of languages are checked alongside.
 */
#include "core/localization.h"

#include "platform/key_value_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

using namespace pellwick;

namespace {

struct FillCase {
    const char* text;
    QStringList values;
    const char* expected;
};

// Leaves the language unloaded, so that a test can fill the store before the first read.
// TearDown() uninstalls the store because it is destroyed together with the fixture.
class LanguageReset : public ::testing::Test {
protected:
    void SetUp() override
    {
        installStandardDefaults(&store);
        L10n::resetForTesting();
    }
    void TearDown() override
    {
        installStandardDefaults(nullptr);
        L10n::resetForTesting();
    }
    MemoryKeyValueStore store;
};

}  // namespace

TEST(LocalizedCopy, BuilderNumbersPlaceholdersInOrder)
{
    const LocalizedCopy c = Lc(1, "분 ", 30, "초");
    EXPECT_EQ(c.templateText, "{0}분 {1}초");
    EXPECT_EQ(c.values, (QStringList{"1", "30"}));

    const LocalizedCopy mixed = Lc("Lv. ", 5, "에 '", QStringLiteral("손 흔들기"), "' 달성");
    EXPECT_EQ(mixed.templateText, "Lv. {0}에 '{1}' 달성");
    EXPECT_EQ(mixed.values, (QStringList{"5", "손 흔들기"}));

    EXPECT_EQ(Lc(-7, "").values, QStringList{"-7"});
    // The largest 64-bit unsigned value would come out as -1 if it passed through a signed type on
    // the way.
    EXPECT_EQ(Lc(std::numeric_limits<unsigned long long>::max(), "").values, QStringList{"18446744073709551615"});

    // A plain literal is taken as the template unchanged; with no values, nothing can replace the
    // braces in it.
    const LocalizedCopy plain = "중괄호 {0} 그대로";
    EXPECT_EQ(plain.templateText, "중괄호 {0} 그대로");
    EXPECT_TRUE(plain.values.isEmpty());
}

TEST(L10nRender, PlaceholderRules)
{
    // The rows fit a scan that pairs a "{" with the next "}" and replaces the pair only if the
    // number of an existing value lies between. In "{{0}}" the first pair holds "{0", which is no
    // number, so it is copied whole and the last "}" follows as plain text. Inserted values are
    // not scanned again.
    const FillCase cases[] = {
        {"{0}", {"a"}, "a"},
        {"{1}", {"a"}, "{1}"},
        {"{}", {"a"}, "{}"},
        {"{x}", {"a"}, "{x}"},
        {"{-1}", {"a"}, "{-1}"},
        {"{99999999999999999999}", {"a"}, "{99999999999999999999}"},
        {"{00}", {"a"}, "a"},
        {"{+0}", {"a"}, "a"},
        {"{+}", {"a"}, "{+}"},
        {"{ 0}", {"a"}, "{ 0}"},
        {"{0}", {"{0}"}, "{0}"},
        {"{a{0}", {"a"}, "{a{0}"},
        {"{{0}}", {"a"}, "{{0}}"},
        {"x {0", {"a"}, "x {0"},
        {"{0} {", {"a"}, "a {"},
        {"} {0} }", {"a"}, "} a }"},
        {"{0}{0}{1}{0}", {"a", "b"}, "aaba"},
        {"{1} then {0}", {"a", "b"}, "b then a"},
        {"", {}, ""},
        {"{٠}", {"a"}, "{٠}"},  // only ASCII digits count
    };
    for (const auto& c : cases)
        EXPECT_EQ(L10n::fill(QString::fromUtf8(c.text), c.values), QString::fromUtf8(c.expected)) << c.text;
}

TEST(L10nRender, EnglishUsesTheCatalogueByTemplate)
{
    const LocalizedCopy reward = Lc("Lv. ", 5, "에 '", QStringLiteral("손 흔들기"), "' 달성");
    EXPECT_EQ(L10n::render(reward, AppLanguage::english), "'손 흔들기' at Lv. 5");
    EXPECT_EQ(L10n::render(reward, AppLanguage::korean), "Lv. 5에 '손 흔들기' 달성");
    // No row: Korean in both languages.
    const LocalizedCopy unknown = Lc("없는 문장 ", 3);
    EXPECT_EQ(L10n::render(unknown, AppLanguage::english), "없는 문장 3");
    // A template with an extra space finds no row.
    EXPECT_EQ(L10n::render(LocalizedCopy("{0}초 "), AppLanguage::english), "{0}초 ");
}

TEST_F(LanguageReset, LoadsTheStoredLanguageOnce)
{
    struct Case {
        QVariant stored;
        AppLanguage expected;
    };
    // Korean needs exactly the string "ko"; the unset value, other spellings and a number all end
    // at English.
    const Case cases[] = {
        {QVariant(), AppLanguage::english},
        {QStringLiteral("ko"), AppLanguage::korean},
        {QStringLiteral("KO"), AppLanguage::english},
        {QStringLiteral("kr"), AppLanguage::english},
        {QVariant(qint64(1)), AppLanguage::english},
        {QStringLiteral("en"), AppLanguage::english},
    };
    for (const auto& c : cases) {
        store.setValue(L10n::preferenceKey(), c.stored);
        // The language is read from the store once after a reset, so without this line the later
        // rows would get the answer of the first.
        L10n::resetForTesting();
        EXPECT_EQ(L10n::language(), c.expected) << c.stored.toString().toStdString();
    }
    store.setValue(L10n::preferenceKey(), QStringLiteral("ko"));
    L10n::resetForTesting();
    EXPECT_EQ(L10n::language(), AppLanguage::korean);
    store.setValue(L10n::preferenceKey(), QStringLiteral("en"));  // loaded once: later writes do not reach it
    EXPECT_EQ(L10n::language(), AppLanguage::korean);
    L10n::setLanguage(AppLanguage::english);
}

TEST_F(LanguageReset, CompactDurationInBothLanguages)
{
    struct Case {
        double seconds;
        const char* korean;
        const char* english;
    };
    // Fractions are cut off, and from one hour on the seconds are dropped: 3725 is 1 hour, 2
    // minutes and 5 seconds, shown as 1h 2m. NaN and negative values count as 0. Huge values stop
    // at 2500000000000 hours, which is 9e15 seconds and still an exact whole number in a double.
    const Case cases[] = {
        {0, "0초", "0s"},
        {59.99, "59초", "59s"},
        {60, "1분 0초", "1m 0s"},
        {90, "1분 30초", "1m 30s"},
        {3599, "59분 59초", "59m 59s"},
        {3600, "1시간 0분", "1h 0m"},
        {3725, "1시간 2분", "1h 2m"},
        {360000, "100시간 0분", "100h 0m"},
        {-0.5, "0초", "0s"},
        {-100, "0초", "0s"},
        {std::numeric_limits<double>::quiet_NaN(), "0초", "0s"},
        {-std::numeric_limits<double>::infinity(), "0초", "0s"},
        {std::numeric_limits<double>::infinity(), "2500000000000시간 0분", "2500000000000h 0m"},
        {1e300, "2500000000000시간 0분", "2500000000000h 0m"},
    };
    for (const auto& c : cases) {
        L10n::setLanguage(AppLanguage::korean);
        EXPECT_EQ(compactDuration(c.seconds), QString::fromUtf8(c.korean)) << c.seconds;
        L10n::setLanguage(AppLanguage::english);
        EXPECT_EQ(compactDuration(c.seconds), QString::fromUtf8(c.english)) << c.seconds;
    }
}

// Plain texts are kept once rendered: the kept text follows the language, and one buffer
// reused for another text gives the other text, not the first one kept.
TEST_F(LanguageReset, PlainTextsKeptOnceRenderedFollowTheLanguage)
{
    // The second round asks for texts that the first has already kept, so a kept text that ignored
    // the language would be noticed.
    for (int round = 0; round < 2; ++round) {
        L10n::setLanguage(AppLanguage::english);
        EXPECT_EQ(L("평온"), L10n::render(LocalizedCopy("평온"), AppLanguage::english));
        // Proves that a row exists; with the Korean fallback alone the line above would hold as
        // well.
        EXPECT_NE(L("평온"), QString::fromUtf8("평온"));
        L10n::setLanguage(AppLanguage::korean);
        EXPECT_EQ(L("평온"), QString::fromUtf8("평온"));
    }
    // The address stays the same while the content changes, which a lookup by pointer alone would
    // not notice.
    char buffer[32];
    for (const char* text : {"평온", "경고", "{0} 그대로"}) {
        std::snprintf(buffer, sizeof buffer, "%s", text);
        L10n::setLanguage(AppLanguage::korean);
        EXPECT_EQ(L(static_cast<const char*>(buffer)), QString::fromUtf8(text));
        L10n::setLanguage(AppLanguage::english);
        EXPECT_EQ(L(static_cast<const char*>(buffer)), L10n::render(LocalizedCopy(text), AppLanguage::english));
    }
}

TEST(AppLanguage, RawValuesAndTitles)
{
    EXPECT_EQ(AppLanguages::allCases(), (std::vector<AppLanguage>{AppLanguage::english, AppLanguage::korean}));
    EXPECT_EQ(AppLanguages::fromRawValue("en"), AppLanguage::english);
    EXPECT_EQ(AppLanguages::fromRawValue("ko"), AppLanguage::korean);
    EXPECT_FALSE(AppLanguages::fromRawValue("EN"));
    EXPECT_FALSE(AppLanguages::fromRawValue(""));
    EXPECT_EQ(AppLanguages::title(AppLanguage::korean), "한국어");
    EXPECT_EQ(AppLanguages::title(AppLanguage::english), "English");
    EXPECT_EQ(AppLanguages::locale(AppLanguage::korean).language(), QLocale::Korean);
}

TEST_F(LanguageReset, ShortTimeFollowsTheLanguage)
{
    const QDateTime t(QDate(2026, 3, 4), QTime(15, 7));
    L10n::setLanguage(AppLanguage::english);
    const QString en = L10n::shortTime(t);
    L10n::setLanguage(AppLanguage::korean);
    const QString ko = L10n::shortTime(t);
    EXPECT_TRUE(en.contains("3:07")) << en.toStdString();
    // Korean time may be written with 12 or 24 hours, so both forms pass; the last check demands
    // that the two languages differ.
    EXPECT_TRUE(ko.contains("3:07") || ko.contains("15:07")) << ko.toStdString();
    EXPECT_NE(en, ko);
}

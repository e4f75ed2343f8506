// Tests of what the first companion says: her bubble line's timing and the remarks rationed by
// time.
#include "companion/pet_chatter.h"

#include "core/localization.h"
#include "platform/key_value_store.h"
#include "support/fakes.h"
#include "support/growth_moments.h"
#include "support/test_application.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

const QTimeZone kSeoul("Asia/Seoul");

double seoul(const char* iso)
{
    return localTime(kSeoul, iso);
}

class ChatterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The suite's widget tests need the application object to be a widgets one, whichever
        // test runs first.
        ensureApplication(ApplicationKind::widgets);
        L10n::setLanguage(AppLanguage::korean);
    }
    void TearDown() override { L10n::setLanguage(AppLanguage::korean); }

    MemoryKeyValueStore defaults;
    FakeClock clock{seoul("2024-03-06T09:00:00"), kSeoul};  // a Wednesday
    FakeScheduler scheduler{&clock};
    ScriptedRandom random;
    PetChatter chatter{defaults, scheduler, clock, random};
};

TEST_F(ChatterTest, ALaterLineIsNotClearedByAnEarlierTimer)
{
    chatter.say(QStringLiteral("first"), 6);
    scheduler.advance(5);
    chatter.say(QStringLiteral("second"), 6);
    scheduler.advance(1.5);  // the first line's time has passed
    EXPECT_EQ(chatter.line(), QStringLiteral("second"));
    scheduler.advance(4.4);
    EXPECT_EQ(chatter.line(), QStringLiteral("second"));
    scheduler.advance(0.2);  // 11 s after the first call
    EXPECT_FALSE(chatter.line().has_value());

    // Clearing cancels the pending timer and empties the bubble at once.
    chatter.say(QStringLiteral("third"));
    chatter.clear();
    EXPECT_FALSE(chatter.line().has_value());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(ChatterTest, GreetingIsOnceADayAndRecordsTheFirstMeetingEvenWhenLocked)
{
    const double day1 = seoul("2024-03-06T09:00:00");
    EXPECT_FALSE(chatter.greetIfNeeded(1, day1));
    EXPECT_EQ(defaults.text(PetChatter::firstMetDayKey), QStringLiteral("2024-03-06"));
    EXPECT_FALSE(chatter.line().has_value());

    EXPECT_TRUE(chatter.greetIfNeeded(2, day1));
    EXPECT_EQ(chatter.line(), QStringLiteral("좋은 아침! 같이 힘내자."));
    EXPECT_FALSE(chatter.greetIfNeeded(2, day1 + 3600));

    // 23:59 and 00:01 in Seoul are two days, although both are 14:59 / 15:01 UTC of one day.
    const double beforeMidnight = seoul("2024-03-06T23:59:00");
    const double afterMidnight = seoul("2024-03-07T00:01:00");
    EXPECT_FALSE(chatter.greetIfNeeded(2, beforeMidnight));
    EXPECT_TRUE(chatter.greetIfNeeded(2, afterMidnight));
    EXPECT_EQ(chatter.line(), QStringLiteral("늦었네. 무리하지 마."));
    EXPECT_EQ(chatter.daysTogether(afterMidnight), 2);
}

TEST_F(ChatterTest, DaysTogether)
{
    EXPECT_EQ(chatter.daysTogether(seoul("2024-03-06T12:00:00")), 1);
    EXPECT_EQ(chatter.daysTogether(seoul("2024-03-07T00:00:00")), 2);
    EXPECT_EQ(chatter.daysTogether(seoul("2024-03-01T12:00:00")), 1);  // a clock set before the meeting
    EXPECT_EQ(chatter.daysTogether(seoul("2025-03-06T12:00:00")), 366);
    defaults.setValue(PetChatter::firstMetDayKey, QStringLiteral("not a day"));
    EXPECT_EQ(chatter.daysTogether(seoul("2024-03-09T12:00:00")), 1);
    EXPECT_EQ(defaults.text(PetChatter::firstMetDayKey), QStringLiteral("not a day"));  // not rewritten
    defaults.setValue(PetChatter::firstMetDayKey, 42);
    EXPECT_EQ(chatter.daysTogether(seoul("2024-03-09T12:00:00")), 1);
}

TEST_F(ChatterTest, GreetingByLevelAnniversaryMonthAndWeekday)
{
    struct Case {
        const char* name;
        int level;
        const char* firstMet;
        const char* storedMonth;  // nullptr: none
        const char* now;
        QString expected;
        const char* monthAfter;  // nullptr: left unwritten
    };
    const Case cases[] = {
        {"day 30 at level 16", 16, "2024-02-06", nullptr, "2024-03-06T09:00:00", QStringLiteral("우리 만난 지 30일째야!"), nullptr},
        {"day 30 at level 15", 15, "2024-02-06", nullptr, "2024-03-06T09:00:00", QStringLiteral("좋은 아침! 같이 힘내자."), "2024-03"},
        {"a year", 16, "2023-03-08", nullptr, "2024-03-06T09:00:00", QStringLiteral("만난 지 벌써 1년이야!"), nullptr},
        {"a new month at 22", 22, "2024-01-01", "2024-01", "2024-02-07T09:00:00", QStringLiteral("2월이야. 이번 달도 잘 부탁해."), "2024-02"},
        {"first greeting at 22", 22, "2024-01-01", nullptr, "2024-02-07T09:00:00", QStringLiteral("좋은 아침! 같이 힘내자."), "2024-02"},
        {"Wednesday 9 at 12", 12, "2024-01-01", nullptr, "2024-03-06T09:00:00", QStringLiteral("좋은 아침! 같이 힘내자."), "2024-03"},
        {"Monday 12 at 12", 12, "2024-01-01", nullptr, "2024-03-04T12:00:00", QStringLiteral("오후도 내가 지켜볼게."), "2024-03"},
        {"Monday 9 at 12", 12, "2024-01-01", nullptr, "2024-03-04T09:00:00", QStringLiteral("월요일이야. 천천히 시작하자."), "2024-03"},
        {"Saturday 20 at 12", 12, "2024-01-01", nullptr, "2024-03-09T20:00:00", QStringLiteral("주말인데 같이 있네. 좋다."), "2024-03"},
        {"Friday 18 at 12", 12, "2024-01-01", nullptr, "2024-03-08T18:00:00", QStringLiteral("금요일 저녁! 이번 주 고생했어."), "2024-03"},
        {"Friday 18 at 11", 11, "2024-01-01", nullptr, "2024-03-08T18:00:00", QStringLiteral("오늘도 수고 많았어."), "2024-03"},
    };
    for (const Case& c : cases) {
        MemoryKeyValueStore store;
        FakeScheduler tasks;
        PetChatter talk(store, tasks, clock, random);
        store.setValue(PetChatter::firstMetDayKey, QString::fromLatin1(c.firstMet));
        if (c.storedMonth)
            store.setValue(PetChatter::greetingMonthKey, QString::fromLatin1(c.storedMonth));
        ASSERT_TRUE(talk.greetIfNeeded(c.level, seoul(c.now))) << c.name;
        EXPECT_EQ(talk.line(), c.expected) << c.name;
        if (c.monthAfter) {
            EXPECT_EQ(store.text(PetChatter::greetingMonthKey), QString::fromLatin1(c.monthAfter)) << c.name;
        } else if (!c.storedMonth) {
            EXPECT_FALSE(store.contains(PetChatter::greetingMonthKey)) << c.name;
        }
    }
    L10n::setLanguage(AppLanguage::english);
    EXPECT_EQ(VessaTalk::newMonth(2), QStringLiteral("It's February. Let's have a good month."));
    EXPECT_EQ(VessaTalk::newMonth(13), QStringLiteral("It's month 13. Let's have a good month."));
}

TEST_F(ChatterTest, WorryAndFocusAreRationed)
{
    const double t = seoul("2024-03-06T09:00:00");
    EXPECT_FALSE(chatter.worryIfNeeded(13, t));
    EXPECT_TRUE(chatter.worryIfNeeded(14, t));
    EXPECT_EQ(chatter.line(), QStringLiteral("많이 뜨거워… 괜찮아?"));
    EXPECT_FALSE(chatter.worryIfNeeded(14, t + 899));
    EXPECT_TRUE(chatter.worryIfNeeded(14, t + 900));

    EXPECT_FALSE(chatter.cheerFocusIfNeeded(25, 7199, t));
    EXPECT_FALSE(chatter.cheerFocusIfNeeded(24, 7200, t));
    EXPECT_TRUE(chatter.cheerFocusIfNeeded(25, 7200, t));
    EXPECT_EQ(chatter.line(), QStringLiteral("두 시간째야. 잠깐 쉬자."));
    EXPECT_FALSE(chatter.cheerFocusIfNeeded(25, 9000, t + 3600));
    EXPECT_TRUE(chatter.cheerFocusIfNeeded(25, 7200, seoul("2024-03-07T00:30:00")));
}

// Every hour of the day has one greeting, and each weekday line has its hours: both sides
// of every edge.
TEST_F(ChatterTest, GreetingsChangeAtTheirHours)
{
    const QString morning = QStringLiteral("좋은 아침! 같이 힘내자.");
    const QString afternoon = QStringLiteral("오후도 내가 지켜볼게.");
    const QString evening = QStringLiteral("오늘도 수고 많았어.");
    const QString late = QStringLiteral("늦었네. 무리하지 마.");
    const QString byHour[24] = {late,      late,      late,      late,      late,      morning,
                                morning,   morning,   morning,   morning,   morning,   afternoon,
                                afternoon, afternoon, afternoon, afternoon, afternoon, evening,
                                evening,   evening,   evening,   evening,   late,      late};
    for (int hour = 0; hour < 24; ++hour)
        EXPECT_EQ(VessaTalk::greeting(hour), byHour[hour]) << hour;

    const QString weekend = QStringLiteral("주말인데 같이 있네. 좋다.");
    const QString monday = QStringLiteral("월요일이야. 천천히 시작하자.");
    const QString friday = QStringLiteral("금요일 저녁! 이번 주 고생했어.");
    const struct {
        int weekday;  // 1 Sunday … 7 Saturday
        int hour;
        std::optional<QString> line;
    } cases[] = {
        {1, 4, std::nullopt}, {1, 5, weekend},     {1, 21, weekend},     {1, 22, std::nullopt},
        {7, 4, std::nullopt}, {7, 5, weekend},     {7, 21, weekend},     {7, 22, std::nullopt},
        {2, 4, std::nullopt}, {2, 5, monday},      {2, 11, monday},      {2, 12, std::nullopt},
        {6, 16, std::nullopt}, {6, 17, friday},    {6, 23, friday},      {6, 0, std::nullopt},
        {3, 9, std::nullopt}, {4, 18, std::nullopt}, {5, 12, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VessaTalk::weekdayGreeting(c.weekday, c.hour), c.line) << c.weekday << " at " << c.hour;
}

TEST_F(ChatterTest, LineBook)
{
    EXPECT_EQ(VessaTalk::pat(1, 0), QStringLiteral("헤헤, 간지러워."));
    EXPECT_EQ(VessaTalk::pat(1, 1), QStringLiteral("고마워!"));
    EXPECT_EQ(VessaTalk::pat(1, 2), QStringLiteral("헤헤, 간지러워."));
    EXPECT_EQ(VessaTalk::pat(30, 9), QStringLiteral("넌 최고의 파트너야."));
    EXPECT_EQ(VessaTalk::pat(30, 10), QStringLiteral("헤헤, 간지러워."));
    EXPECT_EQ(VessaTalk::pat(18, 0, 3), QStringLiteral("이 시간까지? 조금만 하고 자자."));
    EXPECT_EQ(VessaTalk::pat(18, 1, 3), QStringLiteral("졸려도 옆에 있을게."));
    EXPECT_EQ(VessaTalk::pat(18, 1, 5), QStringLiteral("고마워!"));
    // Late night runs from midnight through the hour of four.
    EXPECT_EQ(VessaTalk::pat(18, 0, 0), QStringLiteral("이 시간까지? 조금만 하고 자자."));
    EXPECT_EQ(VessaTalk::pat(18, 0, 4), QStringLiteral("이 시간까지? 조금만 하고 자자."));
    EXPECT_EQ(VessaTalk::pat(18, 1, 4), QStringLiteral("졸려도 옆에 있을게."));
    EXPECT_EQ(VessaTalk::pat(18, 0, 23), QStringLiteral("헤헤, 간지러워."));
    EXPECT_EQ(VessaTalk::pat(17, 0, 3), QStringLiteral("헤헤, 간지러워."));
    EXPECT_EQ(VessaTalk::pat(3, -1), QStringLiteral("한 번 더 해줄래?"));  // a negative count wraps

    EXPECT_EQ(VessaTalk::streak(14, 27), QStringLiteral("2주 내내 와줬네. 고마워!"));
    EXPECT_EQ(VessaTalk::streak(14, 26), QStringLiteral("벌써 14일째야!"));
    EXPECT_EQ(VessaTalk::streak(10, 27), QStringLiteral("벌써 10일째야!"));

    EXPECT_TRUE(VessaTalk::cheerLines(2).isEmpty());
    EXPECT_FALSE(VessaTalk::cheer(2, random).has_value());
    EXPECT_EQ(VessaTalk::cheerLines(3).size(), 4);
    EXPECT_EQ(VessaTalk::cheerLines(47).size(), 22);
    random.push(0.99);
    EXPECT_EQ(VessaTalk::cheer(3, random), QStringLiteral("어깨 안 뻐근해요?"));
    random.push(0.0);
    EXPECT_EQ(VessaTalk::rareLine(PetOutfit::champagne, random), QStringLiteral("건배! 오늘도 수고한 우리를 위해!"));
    EXPECT_FALSE(VessaTalk::rareLine(PetOutfit::classic, random).has_value());

    EXPECT_EQ(VessaTalk::weekdayNumber(1), 2);  // Monday
    EXPECT_EQ(VessaTalk::weekdayNumber(7), 1);  // Sunday
    EXPECT_EQ(VessaTalk::weekdayNumber(6), 7);  // Saturday
    EXPECT_EQ(VessaTalk::greeting(4), QStringLiteral("늦었네. 무리하지 마."));
    EXPECT_EQ(VessaTalk::greeting(21), QStringLiteral("오늘도 수고 많았어."));
    EXPECT_EQ(VessaTalk::anniversary(7), QStringLiteral("우리 만난 지 7일째야!"));
}

}  // namespace

#include "growth/growth_store.h"

#include "growth_fixture.h"
#include "platform/json_file_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellwick;
using pellwick::testing::CountingStore;
using pellwick::testing::FakeClock;
using pellwick::testing::localTime;
using pellwick::testing::RewardRecorder;

namespace {

constexpr MuseCharacter vessa = MuseCharacter::blonde;

class GrowthStoreTest : public ::testing::TestWithParam<const char*> {
protected:
    GrowthStoreTest() : zone(QByteArray(GetParam())), clock(0, zone), recorder(hub) {}

    double at(const char* iso) const { return localTime(zone, iso); }

    std::unique_ptr<GrowthStore> makeStore()
    {
        return std::make_unique<GrowthStore>(defaults, clock, &hub);
    }
    void seed(const GrowthState& state) { defaults.setValue(GrowthStore::storageKey(), state.encode()); }
    std::optional<GrowthState> saved() const
    {
        const auto bytes = defaults.data(GrowthStore::storageKey());
        return bytes ? GrowthState::decode(*bytes) : std::nullopt;
    }
    int saves() { return defaults.writes[GrowthStore::storageKey()]; }

    // Ticks every `step` seconds from `start` for `count` ticks, all with one mood.
    double tickRun(GrowthStore& store, double start, int count, double step, ThermalMood mood = ThermalMood::warm,
                   double maximumGap = 4)
    {
        double t = start;
        for (int i = 0; i < count; ++i, t += step)
            store.tick(mood, vessa, maximumGap, t);
        return t - step;
    }

    QTimeZone zone;
    FakeClock clock;
    CountingStore defaults;
    EventHub hub;
    RewardRecorder recorder;
};

// One zone without daylight saving, one with it.
INSTANTIATE_TEST_SUITE_P(Zones, GrowthStoreTest, ::testing::Values("Asia/Seoul", "America/New_York"));

TEST_P(GrowthStoreTest, FirstTickOnlyRecordsItsTime)
{
    ASSERT_TRUE(zone.isValid());
    GrowthState today;
    today.day = GrowthStore::dayKey(at("2024-05-02T10:00:00"), zone);
    today.week = GrowthStore::weekKey(at("2024-05-02T10:00:00"), zone);
    seed(today);
    defaults.writes.clear();

    auto store = makeStore();
    store->tick(ThermalMood::cool, vessa, 4, at("2024-05-02T10:00:00"));
    EXPECT_EQ(store->state().companionSeconds, 0);
    EXPECT_EQ(saves(), 0) << "nothing changed, nothing saved";

    store->tick(ThermalMood::cool, vessa, 4, at("2024-05-02T10:00:02"));
    EXPECT_EQ(store->state().companionSeconds, 2);
}

TEST_P(GrowthStoreTest, GapsCountOnlyWithinTheMaximum)
{
    auto store = makeStore();
    const double start = at("2024-05-02T10:00:00");
    const double last = tickRun(*store, start, 31, 2);  // 30 counted gaps of 2 s
    EXPECT_EQ(store->state().companionSeconds, 60);
    EXPECT_EQ(store->state().timeXPToday, 1);
    EXPECT_EQ(store->state().xp(vessa), 1);
    EXPECT_EQ(saved()->timeXPToday, 1);

    struct Case {
        double gap;
        double added;
    };
    const Case cases[] = {{5, 0}, {4, 4}, {0, 0}, {-3, 0}, {3, 3}};
    double t = last;
    for (const auto& c : cases) {
        const double before = store->state().companionSeconds;
        t += c.gap;
        store->tick(ThermalMood::warm, vessa, 4, t);
        EXPECT_EQ(store->state().companionSeconds - before, c.added) << "gap " << c.gap;
    }
}

TEST_P(GrowthStoreTest, TimeExperienceStopsAtTheDailyCap)
{
    auto store = makeStore();
    tickRun(*store, at("2024-05-02T09:00:00"), 3601, 2);  // two hours
    EXPECT_EQ(store->state().timeXPToday, 60);
    EXPECT_TRUE(store->state().completedMissions.count(GrowthMission::companionTime));
    EXPECT_EQ(store->state().xp(vessa), 60 + 20) << "60 time XP and the 30-minute mission; a 1-day streak earns nothing";
    EXPECT_EQ(store->state().streakDays, 1);
    // Past the cap the seconds still go with the writes of the counters.
    EXPECT_EQ(store->state().companionSeconds, 7200);
    EXPECT_EQ(saved()->companionSeconds, 7200);
}

TEST_P(GrowthStoreTest, StreakContinuesFromYesterdayAndRestartsAfterAGap)
{
    const double now = at("2024-03-10T20:00:00");  // the spring-forward day in New York
    struct Case {
        int lastStreakDaysBefore;
        std::int64_t streakDays;
        std::int64_t expectedStreak;
        std::int64_t expectedXP;
        QStringList rewards;
    };
    const Case cases[] = {
        {1, 6, 7, 20 + 30, {"streak"}},
        {1, 2, 3, 20 + 10, {}},
        {1, 13, 14, 20 + 30, {"streak"}},
        {2, 6, 1, 20, {}},
    };
    for (const auto& c : cases) {
        defaults = CountingStore{};
        GrowthState s;
        s.day = GrowthStore::dayKey(now, zone);
        s.week = GrowthStore::weekKey(now, zone);
        s.companionSeconds = 1799;
        s.timeXPToday = 30;  // this minute's time XP is already in
        s.streakDays = c.streakDays;
        s.lastStreakDay = GrowthStore::dayKey(now, zone, c.lastStreakDaysBefore);
        seed(s);
        auto store = makeStore();
        store->tick(ThermalMood::warm, vessa, 4, now - 2);
        store->tick(ThermalMood::warm, vessa, 4, now);
        EXPECT_EQ(store->state().streakDays, c.expectedStreak) << c.streakDays;
        EXPECT_EQ(store->state().lastStreakDay, s.day);
        EXPECT_EQ(store->state().xp(vessa), c.expectedXP) << c.streakDays;
        EXPECT_EQ(recorder.take(), c.rewards) << c.streakDays;
    }
}

TEST_P(GrowthStoreTest, CoolDownAfterHeatOncePerDay)
{
    auto store = makeStore();
    const double t = at("2024-05-02T10:00:00");
    const ThermalMood moods[] = {ThermalMood::cool, ThermalMood::hot, ThermalMood::warm, ThermalMood::cool,
                                 ThermalMood::overload, ThermalMood::cool};
    std::vector<std::int64_t> xp;
    for (int i = 0; i < 6; ++i) {
        store->tick(moods[i], vessa, 4, t + 100 * i);  // long gaps: no time counted
        xp.push_back(store->state().xp(vessa));
    }
    EXPECT_EQ(xp, (std::vector<std::int64_t>{0, 0, 0, 30, 30, 30}));
    EXPECT_EQ(recorder.take(), QStringList{"cooldown"});
    EXPECT_TRUE(store->state().sawHeatToday);
}

TEST_P(GrowthStoreTest, ThirdCoolDownOfTheWeekFinishesTheGoal)
{
    const double now = at("2024-05-02T10:00:00");
    GrowthState s;
    s.day = GrowthStore::dayKey(now, zone);
    s.week = GrowthStore::weekKey(now, zone);
    s.sawHeatToday = true;
    s.weeklyCounts = {{"coolDowns", 2}};
    s.weeklyDone = {WeeklyMission::daysTogether, WeeklyMission::pats};
    seed(s);
    auto store = makeStore();
    store->tick(ThermalMood::cool, vessa, 4, now);
    EXPECT_EQ(store->state().xp(vessa), 30 + 40);
    EXPECT_EQ(store->weeklyFinished(), WeeklyMission::coolDowns);
    EXPECT_EQ(store->state().weeklyCount(WeeklyMission::coolDowns), 3);
    EXPECT_EQ(recorder.take(), (QStringList{"weekly", "cooldown"}));

    store->clearWeeklyFinished();
    EXPECT_EQ(store->weeklyFinished(), std::nullopt);
}

TEST_P(GrowthStoreTest, RewardsOfOneTickArriveInOrder)
{
    // One tick finishes the 30-minute mission on the fifth day of the week (the last open
    // goal), reaches a 7-day streak and cools the machine down after heat.
    const double now = at("2024-05-03T22:00:00");
    GrowthState s;
    s.day = GrowthStore::dayKey(now, zone);
    s.week = GrowthStore::weekKey(now, zone);
    s.companionSeconds = 1799;
    s.timeXPToday = 29;
    s.sawHeatToday = true;
    s.streakDays = 6;
    s.lastStreakDay = GrowthStore::dayKey(now, zone, 1);
    s.weeklyCounts = {{"daysTogether", 4}, {"coolDowns", 3}, {"pats", 5}};
    s.weeklyDone = {WeeklyMission::coolDowns, WeeklyMission::pats};
    seed(s);
    auto store = makeStore();
    store->tick(ThermalMood::warm, vessa, 4, now - 2);
    store->tick(ThermalMood::cool, vessa, 4, now);

    EXPECT_EQ(recorder.take(), (QStringList{"weekly", "streak", "cooldown"}));
    EXPECT_EQ(store->state().timeXPToday, 30);
    EXPECT_EQ(store->state().xp(vessa), 1 + 20 + 60 + 30 + 30);
    EXPECT_EQ(store->weeklyFinished(), WeeklyMission::daysTogether);
    EXPECT_EQ(saved(), store->state());
}

TEST_P(GrowthStoreTest, PatsAndPanelOpenings)
{
    const double now = at("2024-05-02T10:00:00");
    auto store = makeStore();
    EXPECT_TRUE(store->recordPat(vessa, now));
    EXPECT_EQ(saves(), 1);
    EXPECT_FALSE(store->recordPat(vessa, now + 60));
    EXPECT_EQ(saves(), 1) << "a second pat the same day saves nothing";

    store->recordDashboardOpened(MuseCharacter::rose, now + 120);
    store->recordDashboardOpened(MuseCharacter::rose, now + 180);
    EXPECT_EQ(saves(), 2);
    EXPECT_EQ(store->state().xp(vessa), 10);
    EXPECT_EQ(store->state().xp(MuseCharacter::rose), 20);
    EXPECT_EQ(store->state().weeklyCount(WeeklyMission::pats), 1);

    // The next local day: the pat counts again, and the goal counts a second day.
    const double tomorrow = at("2024-05-03T00:00:30");
    EXPECT_TRUE(store->recordPat(vessa, tomorrow));
    EXPECT_EQ(store->state().weeklyCount(WeeklyMission::pats), 2);
    EXPECT_EQ(store->state().day, QStringLiteral("2024-05-03"));
}

TEST_P(GrowthStoreTest, LevelRiseIsAnnounced)
{
    struct Case {
        std::int64_t xp;
        std::optional<GrowthLevelUp> expected;
    };
    const Case cases[] = {{35, GrowthLevelUp{vessa, 2}}, {20, std::nullopt}, {-50, std::nullopt}};
    for (const auto& c : cases) {
        defaults = CountingStore{};
        GrowthState s;
        s.xpByCharacter = {{"blonde", c.xp}};
        seed(s);
        auto store = makeStore();
        store->recordPat(vessa, at("2024-05-02T10:00:00"));
        EXPECT_EQ(store->levelUp(), c.expected) << c.xp;
    }
    auto store = makeStore();
    store->clearLevelUp();
    EXPECT_EQ(store->levelUp(), std::nullopt);
}

TEST_P(GrowthStoreTest, ALaterStoredDayIsKept)
{
    GrowthState s;
    s.day = QStringLiteral("2031-01-01");
    s.completedMissions = {GrowthMission::pat};
    seed(s);
    auto store = makeStore();
    EXPECT_FALSE(store->recordPat(vessa, at("2024-05-02T10:00:00")));
    EXPECT_EQ(store->state().day, QStringLiteral("2031-01-01"));
    EXPECT_TRUE(store->state().completedMissions.count(GrowthMission::pat));
}

TEST_P(GrowthStoreTest, DayChangesAtLocalMidnight)
{
    auto store = makeStore();
    store->tick(ThermalMood::hot, vessa, 4, at("2024-11-02T23:59:58"));
    EXPECT_TRUE(store->state().sawHeatToday);
    store->tick(ThermalMood::warm, vessa, 4, at("2024-11-03T00:00:01"));
    EXPECT_EQ(store->state().day, QStringLiteral("2024-11-03"));
    EXPECT_FALSE(store->state().sawHeatToday);
    EXPECT_EQ(store->state().companionSeconds, 3) << "the gap across midnight counts on the new day";
}

TEST_P(GrowthStoreTest, WeekGoalsResetOnTheFirstDayChangeOfANewWeek)
{
    auto store = makeStore();
    store->recordPat(vessa, at("2021-01-01T12:00:00"));
    EXPECT_EQ(store->state().week, QStringLiteral("2020-W53"));
    store->recordPat(vessa, at("2021-01-03T12:00:00"));
    EXPECT_EQ(store->state().weeklyCount(WeeklyMission::pats), 2);
    store->recordPat(vessa, at("2021-01-04T00:00:05"));
    EXPECT_EQ(store->state().week, QStringLiteral("2021-W01"));
    EXPECT_EQ(store->state().weeklyCount(WeeklyMission::pats), 1);
}

TEST_P(GrowthStoreTest, DayAndWeekKeys)
{
    struct Case {
        const char* local;
        int daysBefore;
        const char* day;
        const char* week;
    };
    const Case cases[] = {
        {"2024-03-09T23:59:59", 0, "2024-03-09", "2024-W10"},
        {"2024-03-10T12:00:00", 1, "2024-03-09", "2024-W10"},  // New York springs forward on this day
        {"2024-03-11T00:30:00", 1, "2024-03-10", "2024-W11"},
        {"2024-11-03T01:30:00", 1, "2024-11-02", "2024-W44"},  // ... and falls back on this one
        {"2024-03-01T08:00:00", 1, "2024-02-29", "2024-W09"},
        {"2021-01-01T12:00:00", 0, "2021-01-01", "2020-W53"},
        {"2021-01-03T12:00:00", 0, "2021-01-03", "2020-W53"},
        {"2021-01-04T00:00:00", 0, "2021-01-04", "2021-W01"},
        {"2024-12-30T12:00:00", 0, "2024-12-30", "2025-W01"},
    };
    for (const auto& c : cases) {
        const double t = at(c.local);
        EXPECT_EQ(GrowthStore::dayKey(t, zone, c.daysBefore), QString::fromLatin1(c.day)) << c.local;
        EXPECT_EQ(GrowthStore::weekKey(t, zone), QString::fromLatin1(c.week)) << c.local;
    }
    // The same moment is another day elsewhere.
    const double moment = localTime(QTimeZone::utc(), "2024-03-09T20:00:00");
    EXPECT_EQ(GrowthStore::dayKey(moment, QTimeZone("Asia/Seoul")), QStringLiteral("2024-03-10"));
    EXPECT_EQ(GrowthStore::dayKey(moment, QTimeZone("America/New_York")), QStringLiteral("2024-03-09"));
    // Years of fewer than four digits are padded; those of more keep every digit.
    const auto noon = [](int year, int month, int day) {
        return static_cast<double>(QDateTime(QDate(year, month, day), QTime(12, 0), QTimeZone::utc()).toSecsSinceEpoch());
    };
    EXPECT_EQ(GrowthStore::dayKey(noon(987, 6, 5), QTimeZone::utc()), QStringLiteral("0987-06-05"));
    EXPECT_EQ(GrowthStore::dayKey(noon(9999, 12, 31), QTimeZone::utc()), QStringLiteral("9999-12-31"));
    EXPECT_EQ(GrowthStore::dayKey(noon(12000, 1, 5), QTimeZone::utc()), QStringLiteral("12000-01-05"));
}

}  // namespace

namespace {

TEST(GrowthStoreClock, TicksAtTheClocksTimeAndTellsObserversOfChanges)
{
    pellwick::testing::ensureApplication();
    const QTimeZone zone("America/New_York");
    FakeClock clock(localTime(zone, "2024-03-10T01:59:00"), zone);
    CountingStore defaults;
    EventHub hub;
    GrowthStore store(defaults, clock, &hub);
    int changes = 0;
    QObject::connect(&store, &GrowthStore::stateChanged, [&] { ++changes; });

    store.tick(ThermalMood::warm, MuseCharacter::blonde, 4);
    EXPECT_EQ(store.state().day, QStringLiteral("2024-03-10"));
    EXPECT_EQ(changes, 1);
    clock.advance(2);  // 01:59:02, shortly before the clocks jump to 03:00
    store.tick(ThermalMood::warm, MuseCharacter::blonde, 4);
    EXPECT_EQ(store.state().companionSeconds, 2);
    EXPECT_EQ(changes, 2);
    store.tick(ThermalMood::warm, MuseCharacter::blonde, 4);  // same moment: nothing changes
    EXPECT_EQ(changes, 2);
    clock.advance(60);  // wall clock 03:00:02: one real minute later
    store.tick(ThermalMood::warm, MuseCharacter::blonde, 4);
    EXPECT_EQ(store.state().companionSeconds, 2) << "a 60 s gap is beyond the maximum";
    store.tick(ThermalMood::warm, MuseCharacter::blonde, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(store.state().companionSeconds, 2) << "no maximum that is not a number";
}

}  // namespace

namespace {

TEST(GrowthStoreCounters, CountersFromDiskSaturate)
{
    pellwick::testing::ensureApplication();
    const QTimeZone zone("Asia/Seoul");
    const double now = localTime(zone, "2024-05-02T10:00:00");
    FakeClock clock(now, zone);
    CountingStore defaults;
    EventHub hub;
    constexpr auto top = std::numeric_limits<std::int64_t>::max();
    GrowthState s;
    s.day = GrowthStore::dayKey(now, zone);
    s.week = GrowthStore::weekKey(now, zone);
    s.xpByCharacter = {{"blonde", top - 5}};
    s.streakDays = top;
    s.lastStreakDay = GrowthStore::dayKey(now, zone, 1);
    s.companionSeconds = 1799;
    s.timeXPToday = 30;
    s.weeklyCounts = {{"pats", top}, {"daysTogether", top}};
    defaults.setValue(GrowthStore::storageKey(), s.encode());
    GrowthStore store(defaults, clock, &hub);
    store.tick(ThermalMood::warm, MuseCharacter::blonde, 4, now);
    store.tick(ThermalMood::warm, MuseCharacter::blonde, 4, now + 2);
    EXPECT_TRUE(store.recordPat(MuseCharacter::blonde, now + 3));
    EXPECT_EQ(store.state().xp(MuseCharacter::blonde), top);
    EXPECT_EQ(store.state().streakDays, top);
    EXPECT_EQ(store.state().weeklyCounts.at("pats"), top);
    EXPECT_EQ(store.progress(MuseCharacter::blonde), (GrowthProgress{50, 0, 0}));
}

}  // namespace

// The day the stores ask for on every tick is remembered: in zones whose clocks jump at
// midnight, and going back and forth in time, it always matches the date found afresh.
TEST(LocalDate, MatchesTheZonesOwnDateAcrossMidnightsAndClockChanges)
{
    struct Case {
        const char* zone;
        const char* from;  // local start of the sweep
    };
    const Case cases[] = {
        {"America/Sao_Paulo", "2018-11-03T20:00:00"},  // 00:00 skipped to 01:00 on 4 November
        {"America/Sao_Paulo", "2019-02-16T20:00:00"},  // 00:00 repeated on 17 February
        {"Asia/Beirut", "2024-03-30T20:00:00"},        // a day that starts at 01:00
        {"Europe/Berlin", "2024-10-26T20:00:00"},
        {"Asia/Seoul", "2024-12-31T20:00:00"},
        {"UTC", "2024-02-28T20:00:00"},
    };
    for (const Case& c : cases) {
        const QTimeZone zone{QByteArray(c.zone)};
        ASSERT_TRUE(zone.isValid()) << c.zone;
        const double start = localTime(zone, c.from);
        // Forward in 17-minute steps for two days, then the same moments shuffled by
        // walking back and forth.
        std::vector<double> moments;
        for (int i = 0; i < 2 * 24 * 60 / 17; ++i)
            moments.push_back(start + i * 17 * 60.0 + 0.4);
        const size_t n = moments.size();
        for (size_t i = 0; i < n; ++i)
            moments.push_back(moments[(i * 37) % n]);
        moments.push_back(std::nan(""));
        moments.push_back(start);
        for (const double t : moments) {
            SCOPED_TRACE(std::string(c.zone) + " at " + std::to_string(t));
            EXPECT_EQ(localDate(t, zone), dateTimeFromSeconds(t, zone).date());
        }
        // Another zone at the same moment is not answered from this one's day.
        const QTimeZone far{QByteArray("Pacific/Kiritimati")};
        EXPECT_EQ(localDate(start, far), dateTimeFromSeconds(start, far).date());
    }
}

// What the file gets at the minute's write or at a clean end carries the time together
// counted so far, also where nothing else changed: before the first whole minute and past
// the day's cap.
TEST(GrowthStoreTimeTogether, EveryWriteOfTheFileCarriesTheSecondsCountedSoFar)
{
    pellwick::testing::ensureApplication();
    const QTimeZone zone("Asia/Seoul");
    FakeClock clock(0, zone);
    EventHub hub;
    const double start = localTime(zone, "2024-05-02T10:00:00");
    GrowthState capped;
    capped.day = GrowthStore::dayKey(start, zone);
    capped.week = GrowthStore::weekKey(start, zone);
    capped.companionSeconds = 3700;
    capped.timeXPToday = 60;
    capped.completedMissions = {GrowthMission::companionTime};
    capped.streakDays = 1;
    capped.lastStreakDay = capped.day;
    struct Case {
        const char* what;
        std::optional<GrowthState> seed;
        int ticks;
        double step;
        double expected;
    } cases[] = {
        {"a fresh profile after 25 s", std::nullopt, 26, 1, 25},
        {"past the day's cap after 90 s", capped, 31, 3, 3790},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        JsonFileStore file(path, 3'600'000);
        if (c.seed)
            file.setValue(GrowthStore::storageKey(), c.seed->encode());
        GrowthStore growth(file, clock, &hub);
        // The start-up's write follows the first tick.
        growth.tick(ThermalMood::warm, vessa, 4, start);
        file.flush();
        for (int i = 1; i < c.ticks; ++i)
            growth.tick(ThermalMood::warm, vessa, 4, start + i * c.step);
        ASSERT_EQ(growth.state().companionSeconds, c.expected) << c.what;
        file.flush();
        const JsonFileStore reread(path);
        const auto bytes = reread.data(GrowthStore::storageKey());
        ASSERT_TRUE(bytes) << c.what;
        const std::optional<GrowthState> written = GrowthState::decode(*bytes);
        ASSERT_TRUE(written) << c.what;
        EXPECT_EQ(written->companionSeconds, c.expected) << c.what;
    }
}

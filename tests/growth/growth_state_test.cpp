/*
 * Checks how GrowthState is written and read, and how GrowthStore loads it. Decoding is lenient
 * about absent or unknown entries but rejects the whole value when a known key has the wrong type.
 * A store that meets such a value starts from defaults and first copies the old one to a side key,
 * because its next save replaces the original. The loading tests therefore look at the stored keys
 * as well as at the state.
 */
#include "growth/growth_state.h"
#include "growth/growth_store.h"

#include "growth_fixture.h"

#include <gtest/gtest.h>

using namespace pellwick;
using pellwick::testing::FakeClock;

namespace {

// Fills the fields with values other than their defaults, so that one lost on the way through JSON
// shows up. The week is the one that contains the day.
GrowthState fullState()
{
    GrowthState s;
    // The last name matches no known character; its total must survive a round trip all the same.
    s.xpByCharacter = {{"blonde", 9280}, {"rose", 12}, {"someone-new", 3}};
    s.day = "2024-05-02";
    s.companionSeconds = 1234.5;
    s.timeXPToday = 20;
    s.completedMissions = {GrowthMission::pat, GrowthMission::coolDown};
    s.sawHeatToday = true;
    s.streakDays = 9;
    s.lastStreakDay = "2024-05-01";
    s.week = "2024-W18";
    // One pat day short of the target of 5, which SavedStateLoadsBack uses, and one count above
    // its target, which weeklyCount has to cap.
    s.weeklyCounts = {{"pats", 4}, {"daysTogether", 7}};
    s.weeklyDone = {WeeklyMission::daysTogether};
    return s;
}

}  // namespace

TEST(GrowthState, RoundTripsThroughJson)
{
    const GrowthState s = fullState();
    EXPECT_EQ(GrowthState::decode(s.encode()), s);
    EXPECT_EQ(GrowthState::decode(GrowthState{}.encode()), GrowthState{});
    GrowthState huge;
    // A double cannot hold 2^62 + 1 and would round it to 2^62, so this fails if numbers pass
    // through floating point.
    huge.xpByCharacter = {{"blonde", (std::int64_t{1} << 62) + 1}};
    huge.streakDays = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(GrowthState::decode(huge.encode()), huge) << "whole numbers beyond 2^53 stay exact";
    EXPECT_EQ(s.encode(), fullState().encode()) << "equal states give equal bytes";
    // Only the reading is capped. The stored count stays at 7, as the round trip above shows.
    EXPECT_EQ(s.weeklyCount(WeeklyMission::daysTogether), 5) << "progress stops at the target";
}

TEST(GrowthState, LenientDecoding)
{
    struct Case {
        const char* json;
        bool readable;
        const char* why;
    };
    // What decides is type, not presence: a missing or null key keeps its default and an unknown
    // mission name is dropped, but text, a fraction or a number out of range in a known field
    // rejects everything.
    const Case cases[] = {
        {R"({})", true, "every key is optional"},
        {R"({"day":null,"streakDays":null})", true, "null keeps the default"},
        {R"({"completedMissions":["pat","dance"],"weeklyDone":["pats","x"]})", true, "unknown names dropped"},
        {R"({"future":{"a":1},"streakDays":3})", true, "other keys ignored"},
        {R"({"xpByCharacter":{"blonde":4611686018427387904}})", true, "a large whole number"},
        {R"({"timeXPToday":4.0})", true, "a whole number written with a point"},
        {R"({"streakDays":"3"})", false, "text where a number belongs"},
        {R"({"timeXPToday":1.5})", false, "a fraction where a whole number belongs"},
        {R"({"xpByCharacter":{"blonde":2.5}})", false, "a fraction inside the map"},
        {R"({"xpByCharacter":{"blonde":1e300}})", false, "beyond the 64-bit range"},
        {R"({"weeklyCounts":{"pats":"2"}})", false, "text inside the map"},
        {R"({"weeklyCounts":[]})", false, "an array where a map belongs"},
        {R"({"completedMissions":["pat",3]})", false, "a number among mission names"},
        {R"({"completedMissions":"pat"})", false, "text where an array belongs"},
        {R"({"sawHeatToday":1})", false, "a number where a boolean belongs"},
        {R"({"companionSeconds":"60"})", false, "text where seconds belong"},
        {R"({"day":5})", false, "a number where a day key belongs"},
        {R"([])", false, "not an object"},
        {R"(null)", false, "not an object"},
        {R"({"day":)", false, "not JSON"},
        {"", false, "empty"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GrowthState::decode(QByteArray(c.json)).has_value(), c.readable) << c.json << ": " << c.why;

    const auto dropped = GrowthState::decode(R"({"completedMissions":["pat","dance"],"streakDays":4})");
    ASSERT_TRUE(dropped);
    // Dropping the unknown name costs nothing else: the known mission and the streak beside it are
    // kept, and the absent day stays empty.
    EXPECT_EQ(dropped->completedMissions, std::set<GrowthMission>{GrowthMission::pat});
    EXPECT_EQ(dropped->streakDays, 4);
    EXPECT_EQ(dropped->day, QString());
}

TEST(GrowthState, NegativeTotalsReadAsZero)
{
    const auto s = GrowthState::decode(R"({"xpByCharacter":{"blonde":-40}})");
    ASSERT_TRUE(s);
    // The negative total decodes without error and is raised to 0 when it is read; a character
    // with no entry reads as 0 too.
    EXPECT_EQ(s->xp(MuseCharacter::blonde), 0);
    EXPECT_EQ(s->xp(MuseCharacter::rose), 0);
}

TEST(GrowthStoreLoading, UnreadableValueIsKeptAsideBeforeDefaultsReplaceIt)
{
    pellwick::testing::ensureApplication();
    FakeClock clock(pellwick::testing::localTime(QTimeZone("Asia/Seoul"), "2024-05-02T10:00:00"),
                    QTimeZone("Asia/Seoul"));
    EventHub hub;
    // The first value has a good XP total beside the bad streak, yet none of it is used. The
    // second is not even a byte array, and must be kept in the form it was stored.
    const QVariant cases[] = {QVariant(QByteArray(R"({"streakDays":"3","xpByCharacter":{"blonde":5000}})")),
                              QVariant(QStringLiteral("not data at all"))};
    for (const QVariant& stored : cases) {
        MemoryKeyValueStore defaults;
        defaults.setValue(GrowthStore::storageKey(), stored);
        GrowthStore store(defaults, clock, &hub);
        EXPECT_EQ(store.state(), GrowthState{});
        EXPECT_EQ(defaults.value("companionGrowth_v1.unreadable"), stored);
        // GiftStore differs here, as its migration already saves during creation.
        EXPECT_EQ(defaults.value(GrowthStore::storageKey()), stored) << "loading writes nothing back";

        // The first save after loading is the one that replaces the original, so from here on the
        // side key holds the last copy.
        store.recordPat(MuseCharacter::blonde);
        EXPECT_EQ(defaults.value("companionGrowth_v1.unreadable"), stored) << "the copy outlives the next save";
        EXPECT_NE(defaults.value(GrowthStore::storageKey()), stored);
    }
}

TEST(GrowthStoreLoading, ASecondDifferentUnreadableValueGetsItsOwnSideKey)
{
    pellwick::testing::ensureApplication();
    FakeClock clock;
    EventHub hub;
    MemoryKeyValueStore defaults;
    // An earlier copy already fills the side key. Writing over it would lose that value, so the
    // new one goes under a numbered key.
    defaults.setValue("companionGrowth_v1.unreadable", QByteArray("old"));
    defaults.setValue(GrowthStore::storageKey(), QByteArray("new"));
    GrowthStore store(defaults, clock, &hub);
    EXPECT_EQ(defaults.value("companionGrowth_v1.unreadable"), QVariant(QByteArray("old")));
    EXPECT_EQ(defaults.value("companionGrowth_v1.unreadable-2"), QVariant(QByteArray("new")));
}

TEST(GrowthStoreLoading, SavedStateLoadsBack)
{
    pellwick::testing::ensureApplication();
    const QTimeZone zone("America/New_York");
    FakeClock clock(0, zone);
    EventHub hub;
    MemoryKeyValueStore defaults;
    defaults.setValue(GrowthStore::storageKey(), fullState().encode());
    GrowthStore first(defaults, clock, &hub);
    // The day after the saved one, so the pat mission already completed on 2 May can pay again. It
    // is still the same week, so the 4 saved pat days become 5 and reach the weekly target.
    first.recordPat(MuseCharacter::midnight, pellwick::testing::localTime(zone, "2024-05-03T09:00:00"));
    GrowthStore second(defaults, clock, &hub);
    EXPECT_EQ(second.state(), first.state());
    EXPECT_EQ(second.state().xp(MuseCharacter::midnight), 10 + 30) << "the pat and the fifth pat day of the week";
    // 9280 is exactly where level 30 starts, and a pat for another character leaves it untouched.
    EXPECT_EQ(second.progress(MuseCharacter::blonde), (GrowthProgress{30, 0, 620}));
}

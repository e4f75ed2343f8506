/*
 * Drives GiftStore through made-up ticks and checks what it gives, draws and saves. A fixture test
 * typically seeds a GiftState, builds a store on it and calls tick with times of its own; the
 * first tick counts no session time, so two are needed before anything adds up. Dice rolls come
 * from a script and must be listed in the order the store draws them. The fixture tests run in two
 * time zones, because gifts, hints and anniversaries go by the local calendar day. The last two
 * tests need no fixture and cover decoding and a saved value that cannot be read.
 */
#include "growth/gift_store.h"
#include "growth/growth_store.h"
#include "growth/vessa_gift_talk.h"

#include "growth_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace pellwick;
using pellwick::testing::CountingStore;
using pellwick::testing::FakeClock;
using pellwick::testing::localTime;
using pellwick::testing::ScriptedRandom;

namespace {

// Holds the fakes a store is built on, plus the level, idle time and art rule a test may change.
// zone must stay declared before clock, since members are built in that order and clock is
// constructed from zone.
class GiftStoreTest : public ::testing::TestWithParam<const char*> {
protected:
    GiftStoreTest() : zone(QByteArray(GetParam())), clock(0, zone) { pellwick::testing::ensureApplication(); }

    double at(const char* iso) const { return localTime(zone, iso); }
    // before counts days back from t, so day(now, 2) is the key of the day before yesterday.
    QString day(double t, int before = 0) const { return GrowthStore::dayKey(t, zone, before); }

    // The lambdas read art, level and idle through this at each call, not once at creation. A test
    // can change them after make() and the same store sees the new value, as RarePicks does with
    // art.
    std::unique_ptr<GiftStore> make()
    {
        return std::make_unique<GiftStore>(
            defaults, clock, random, [this](PetOutfit o) { return art(o); }, [this] { return level; },
            [this] { return idle; });
    }
    // Must run before make(), because the store reads its saved state when it is created.
    void seed(const GiftState& s) { defaults.setValue(GiftStore::storageKey(), s.encode()); }
    // Tests that seed first compare this count before and after a step instead of using the total,
    // so writes made while setting up do not matter.
    int saves() { return defaults.writes[GiftStore::storageKey()]; }
    // Empty when nothing is stored and also when the bytes do not decode, so a match with state()
    // shows that a readable save was made.
    std::optional<GiftState> saved() const
    {
        const auto bytes = defaults.data(GiftStore::storageKey());
        return bytes ? GiftState::decode(*bytes) : std::nullopt;
    }

    // A state already running: first met `daysAgo` days before `now`, migrated, hint given today.
    GiftState running(double now, int daysAgo = 2) const
    {
        // Each setting keeps one side effect out of the way. Two days ago makes today day 3, which
        // is no anniversary; the migrated flag stops the save at creation; a hint day of today
        // stops the hint rolls. Only a timed gift is left to draw, so a test scripts just the
        // rolls for that.
        GiftState s;
        s.firstDay = day(now, daysAgo);
        s.legacyMigrated = true;
        s.hintDay = day(now);
        return s;
    }

    QTimeZone zone;
    FakeClock clock;
    CountingStore defaults;
    ScriptedRandom random;
    // The migration hands over nothing at level 1, so a store made without a seed starts with no
    // owned items.
    int level = 1;
    double idle = 0;
    std::function<bool(PetOutfit)> art = [](PetOutfit) { return true; };
};

INSTANTIATE_TEST_SUITE_P(Zones, GiftStoreTest, ::testing::Values("Asia/Seoul", "America/New_York"));

TEST_P(GiftStoreTest, FirstTickEver)
{
    auto store = make();
    EXPECT_TRUE(store->state().legacyMigrated);
    EXPECT_EQ(saves(), 1) << "the migration persists at creation";
    const double now = at("2024-05-02T10:00:00");
    clock.set(now);
    // The first tick writes the first day, hence the second save, but it has no earlier tick to
    // measure a gap from, so the session stays at 0.
    store->tick(4);  // at the clock's time
    EXPECT_EQ(store->state().firstDay, day(now));
    EXPECT_EQ(store->state().sessionSeconds, 0);
    EXPECT_EQ(saves(), 2);
    EXPECT_EQ(store->daysTogether(now), 1);
    EXPECT_EQ(random.drawn(), 0u);
}

TEST_P(GiftStoreTest, OnlyGapsWithinTheMaximumCount)
{
    const double now = at("2024-05-02T10:00:00");
    seed(running(now));
    auto store = make();
    store->tick(4, now);
    // gap is the time since the previous tick. The 4 passed to tick is the largest gap that
    // counts; a longer one counts as nothing and is not cut down to 4.
    struct Case {
        double gap;
        double counted;
    };
    // The order matters, as each row starts where the last one ended: the ticks fall at now +10,
    // +14, +14, +11 and +13. Counting 4 after the 10 s gap shows that an uncounted tick still
    // moves the reference time. Counting 2 at the end shows that it moves backwards too: held at
    // +14, the last gap would be -1 and count nothing.
    const Case cases[] = {{10, 0}, {4, 4}, {0, 0}, {-3, 0}, {2, 2}};
    double t = now;
    for (const auto& c : cases) {
        const double before = store->state().sessionSeconds;
        const int savesBefore = saves();
        t += c.gap;
        store->tick(4, t);
        EXPECT_EQ(store->state().sessionSeconds - before, c.counted) << "gap " << c.gap;
        EXPECT_EQ(saves() - savesBefore, c.counted > 0 ? 1 : 0) << "gap " << c.gap;
    }
}

TEST_P(GiftStoreTest, InputBreakEndsTheSession)
{
    const double now = at("2024-05-02T10:00:00");
    GiftState s = running(now);
    s.sessionSeconds = 5000;
    // Set beyond the first check, so that the return to 7200 after the break can be seen.
    s.nextCheckAt = 9000;
    seed(s);
    auto store = make();
    store->tick(4, now);

    // The limit is 600 s without input, and reaching it exactly is enough. At 599.9 the 2 s gap
    // still counts and makes 5002; at 600 the whole session is dropped.
    idle = 599.9;
    store->tick(4, now + 2);
    EXPECT_EQ(store->state().sessionSeconds, 5002);

    idle = 600;
    store->tick(4, now + 4);
    EXPECT_EQ(store->state().sessionSeconds, 0);
    EXPECT_EQ(store->state().nextCheckAt, 7200);

    const int before = saves();
    store->tick(4, now + 6);
    EXPECT_EQ(saves(), before) << "a break with nothing counted writes nothing";

    // idle is still 600, so time can count only through the 0.0 passed in. The result is 2 because
    // the ticks during the break kept moving the reference time, last to now + 6.
    store->tick(4, now + 8, 0.0);  // the caller's idle value wins over the measured one
    EXPECT_EQ(store->state().sessionSeconds, 2);
}

TEST_P(GiftStoreTest, DailyHint)
{
    struct Case {
        std::vector<double> rolls;
        std::optional<int> line;
    };
    // The first roll decides whether there is a hint, the second which line. 0.3 passes and 0.5
    // does not, and a failed chance draws no second roll. The lines fit an index of roll times
    // five, rounded down: 0.9 gives 4.5 and index 4, 0.5 gives 2.5 and index 2.
    const Case cases[] = {{{0.3, 0.9}, 4}, {{0.3, 0.0}, 0}, {{0.3, 0.5}, 2}, {{0.5}, std::nullopt}};
    for (const auto& c : cases) {
        const double now = at("2024-05-02T10:00:00");
        GiftState s = running(now);
        s.hintDay.clear();
        // A hint needs 2700 s (45 minutes) of session. Starting 4 s short lets the ticks walk up
        // to the edge: 2698, 2699, 2700.
        s.sessionSeconds = 2696;
        seed(s);
        auto store = make();
        store->tick(4, now);
        store->tick(4, now + 2);  // 2698: too early, no roll
        store->tick(4, now + 3);  // 2699: one second early, still no roll
        EXPECT_EQ(random.drawn(), 0u);
        EXPECT_EQ(store->state().sessionSeconds, 2699);
        for (double r : c.rolls)
            random.push(r);
        store->tick(4, now + 4);  // 2700
        EXPECT_EQ(random.remaining(), 0u);
        if (c.line) {
            ASSERT_TRUE(store->hint());
            EXPECT_EQ(*store->hint(), VessaGiftTalk::hints().at(*c.line));
            EXPECT_EQ(store->state().hintDay, day(now));
            // With the shown hint cleared, a second one would be visible. None comes, because
            // hintDay already holds today.
            store->clearHint();
            store->tick(4, now + 6);  // no second hint today, and no roll for it
            EXPECT_FALSE(store->hint());
        } else {
            EXPECT_FALSE(store->hint());
            // A failed chance leaves the day open, so the next tick rolls afresh: 0.1 passes and
            // 0.0 takes the first line.
            random.push(0.1);
            random.push(0.0);
            store->tick(4, now + 6);  // a failed roll is tried again at the next tick
            EXPECT_EQ(*store->hint(), VessaGiftTalk::hints().at(0));
        }
        // random belongs to the fixture, so its count of draws would carry over into the next row,
        // which expects 0 before its own rolls.
        random = ScriptedRandom{};
        defaults = CountingStore{};
    }
}

TEST_P(GiftStoreTest, TimedGiftAtTheFirstCheckAndOnlyOneADay)
{
    const double now = at("2024-05-02T10:00:00");
    GiftState s = running(now);
    // Two seconds short of the first check at 7200 s, so the second tick lands exactly on it.
    s.sessionSeconds = 7198;
    seed(s);
    auto store = make();
    int announcements = 0;
    QObject::connect(store.get(), &GiftStore::announcementChanged, [&](int) { ++announcements; });
    store->tick(4, now);
    random = ScriptedRandom{0.0, 0.0, 0.0};  // chance, tier, pick
    store->tick(4, now + 2);
    EXPECT_EQ(random.remaining(), 0u);
    ASSERT_EQ(store->state().pending.size(), 1u);
    // A tier roll of 0.0 means rare, and a pick roll of 0.0 takes the first rare item still to be
    // had.
    EXPECT_EQ(store->state().pending[0], (PendingGift{"outfit.redcarpet", GiftTier::rare, std::nullopt}));
    EXPECT_EQ(store->state().lastGift, now + 2);
    EXPECT_EQ(store->state().lastGiftDay, day(now));
    // A rare gift does not raise this count, while a common one does, as
    // RollsComeInOrderAndOnlyWhenReached shows.
    EXPECT_EQ(store->state().giftsSinceEpic, 0);
    // Checks are 1800 s of session apart: 7200, 9000, 10800.
    EXPECT_EQ(store->state().nextCheckAt, 9000);
    EXPECT_EQ(store->announcement(), 1);
    EXPECT_EQ(announcements, 1);
    EXPECT_TRUE(store->hasPending());
    EXPECT_EQ(saved(), store->state());

    // Later checks the same day draw nothing and give nothing, but still move on.
    double t = now + 2;
    // 900 ticks of 2 s add 1800 s and end exactly on the check at 9000. A single tick 1800 s later
    // would not do, as a gap over 4 s counts nothing.
    for (int i = 0; i < 900; ++i)
        store->tick(4, t += 2);
    EXPECT_EQ(store->state().sessionSeconds, 9000);
    EXPECT_EQ(store->state().nextCheckAt, 10800);
    EXPECT_EQ(store->state().pending.size(), 1u);
}

TEST_P(GiftStoreTest, ChanceOfATimedGift)
{
    struct Case {
        double chanceRoll;
        double bonus;
        bool given;
    };
    // The roll must be below 0.35 plus the bonus; being equal is not enough. With a bonus of 0.1
    // the limit is 0.45, so 0.44 gives a gift and 0.45 does not.
    const Case cases[] = {{0.35, 0, false}, {0.3499, 0, true}, {0.44, 0.1, true}, {0.45, 0.1, false},
                          {0.54, 0.2, true}};
    for (const auto& c : cases) {
        defaults = CountingStore{};
        const double now = at("2024-05-02T10:00:00");
        GiftState s = running(now);
        s.sessionSeconds = 7198;
        seed(s);
        auto store = make();
        store->tick(4, now);
        // A failed chance ends the check, so only the rows that give a gift script a tier roll
        // (0.5, common) and a pick.
        random = c.given ? ScriptedRandom{c.chanceRoll, 0.5, 0.0} : ScriptedRandom{c.chanceRoll};
        store->tick(4, now + 2, std::nullopt, c.bonus);
        EXPECT_EQ(random.remaining(), 0u);
        EXPECT_EQ(store->state().pending.size(), c.given ? 1u : 0u) << c.chanceRoll << " + " << c.bonus;
    }
}

TEST_P(GiftStoreTest, MinimumGapSinceTheLastTimedGift)
{
    struct Case {
        // Hours from the last timed gift to the check. No value means there was none, and then no
        // gap has to pass.
        std::optional<double> hoursAgo;
        int level;
        bool rolled;
    };
    // At level 10 the gap is 40 h, and exactly 40 h is long enough. A higher level shortens it, so
    // 30 h is too soon at level 10 but passes at 44.
    const Case cases[] = {{30, 10, false}, {39.9, 10, false}, {40, 10, true}, {std::nullopt, 10, true},
                          {30, 44, true}};  // 28.9 h from level 44
    for (const auto& c : cases) {
        defaults = CountingStore{};
        level = c.level;
        const double now = at("2024-05-02T10:00:00");
        GiftState s = running(now);
        s.sessionSeconds = 7198;
        if (c.hoursAgo) {
            // Measured back from now + 2, the tick that runs the check, so that the 40 h row sits
            // right on the limit.
            s.lastGift = now + 2 - *c.hoursAgo * 3600;
            // Any day but today will do here: the one-a-day rule must not be what stops the roll.
            s.lastGiftDay = day(now, 2);
        }
        seed(s);
        auto store = make();
        store->tick(4, now);
        // 0.9 is far above the base chance of 0.35, so a check that gets past the gap uses this
        // one roll and asks for no tier or pick.
        random = c.rolled ? ScriptedRandom{0.9} : ScriptedRandom{};
        store->tick(4, now + 2);
        EXPECT_EQ(random.remaining(), 0u) << (c.hoursAgo ? *c.hoursAgo : -1);
        // The check moves on even when the gap forbids a roll, so it is not tried again at the
        // next tick.
        EXPECT_EQ(store->state().nextCheckAt, 9000);
    }
}

TEST_P(GiftStoreTest, AnniversaryGiftOncePerCount)
{
    const double now = at("2024-05-08T10:00:00");
    GiftState s = running(now, 6);  // day 7 together
    // An hour is far too short for another timed gift, which shows that the anniversary does not
    // wait for that gap.
    s.lastGift = now - 3600;
    s.lastGiftDay = day(now, 1);
    s.sessionSeconds = 100;
    seed(s);
    auto store = make();
    EXPECT_EQ(store->daysTogether(now), 7);

    // This is well over the 600 s that end a session. An anniversary does not depend on session
    // time and comes even on a store's first tick.
    idle = 10000;  // during a break
    // One roll is enough: an anniversary has no chance roll and its tier is fixed at epic, so only
    // the item is picked.
    random = ScriptedRandom{0.0};
    store->tick(4, now);
    ASSERT_EQ(store->state().pending.size(), 1u);
    EXPECT_EQ(store->state().pending[0], (PendingGift{"outfit.office", GiftTier::epic, 7}));
    EXPECT_EQ(store->state().anniversaries, std::set<std::int64_t>{7});
    EXPECT_EQ(store->state().lastGift, now - 3600) << "an anniversary leaves the timed gift alone";
    EXPECT_EQ(store->state().lastGiftDay, day(now, 1));
    EXPECT_EQ(store->state().giftsSinceEpic, 0);

    store->tick(4, now + 3);
    // 50000 s after 10:00 is 23:53:20 the same day. It is still day 7, so it takes the recorded 7
    // in anniversaries to keep the gift from coming again.
    store->tick(4, now + 50000);
    EXPECT_EQ(store->state().pending.size(), 1u) << "never again";
    EXPECT_EQ(random.remaining(), 0u);
}

TEST_P(GiftStoreTest, AMissedAnniversaryIsNotMadeUp)
{
    const double now = at("2024-05-09T10:00:00");
    seed(running(now, 7));  // day 8: day 7 had no tick
    auto store = make();
    store->tick(4, now);
    EXPECT_FALSE(store->hasPending());
    const double day31 = now + 23 * 86400.0 + 7200;  // a few hours' slack for a daylight-saving shift
    EXPECT_EQ(store->daysTogether(day31), 31);
    // The jump of 23 days is far over the 4 s maximum, so no session time counts and neither a
    // hint nor a timed gift draws. The single roll is the anniversary pick.
    random = ScriptedRandom{0.0};
    store->tick(4, day31);
    ASSERT_EQ(store->state().pending.size(), 1u);
    EXPECT_EQ(store->state().pending[0].anniversary, 31);
}

TEST_P(GiftStoreTest, RollsComeInOrderAndOnlyWhenReached)
{
    // The tick at midnight reaches day 7 together, the day's hint and the first timed-gift
    // check: six rolls, in this order, and not one more.
    const double midnight = at("2024-05-08T00:00:00");
    GiftState s = running(midnight, 6);
    s.hintDay.clear();
    s.sessionSeconds = 7198;
    // Starts at 5 so that the reset shows: the count goes 5, 0, 1, where without the epic gift it
    // would reach 6.
    s.giftsSinceEpic = 5;
    seed(s);
    auto store = make();
    // The session is already past the 2700 s needed for a hint, yet this tick draws nothing,
    // because as the store's first it has no gap to count.
    store->tick(4, midnight - 2);  // day 6: nothing to draw
    EXPECT_EQ(random.drawn(), 0u);

    random = ScriptedRandom{
        0.0,  // anniversary pick: the first epic item
        0.3,  // hint chance
        0.5,  // hint line: index 2
        0.1,  // timed-gift chance
        0.5,  // tier: common
        0.0,  // pick: the first common item
    };
    // The gap over midnight counts like any other, 7198 + 2 = 7200, so a new day does not end the
    // session. The anniversary gift does not use up the day's timed gift either.
    store->tick(4, midnight);
    EXPECT_EQ(random.remaining(), 0u);
    EXPECT_EQ(store->state().pending,
              (std::vector<PendingGift>{{"outfit.office", GiftTier::epic, 7}, {"outfit.campus", GiftTier::common, {}}}));
    EXPECT_EQ(store->hint(), VessaGiftTalk::hints().at(2));
    EXPECT_EQ(store->state().giftsSinceEpic, 1) << "reset by the epic anniversary gift, then one common gift";
    EXPECT_EQ(store->announcement(), 2);
}

TEST_P(GiftStoreTest, PendingItemsAreNotGivenTwiceAndTheHeartComesLast)
{
    art = [](PetOutfit) { return false; };  // colours only: 11 items
    const double now = at("2024-05-02T10:00:00");
    GiftState s = running(now);
    // With every hair colour, white and black owned, and blush and red waiting, shoe.sky is the
    // only item left to give.
    for (HairColor c : HairColors::allCases())
        s.owned.insert(GiftItem::hair(c).id());
    s.owned.insert("shoe.white");
    s.owned.insert("shoe.black");
    s.pending = {{"shoe.blush", GiftTier::common, {}}, {"shoe.red", GiftTier::common, {}}};
    s.sessionSeconds = 7198;
    seed(s);
    auto store = make();
    store->tick(4, now);
    random = ScriptedRandom{0.0, 0.9, 0.0};  // chance, tier (common), pick
    store->tick(4, now + 2);
    ASSERT_EQ(store->state().pending.size(), 3u);
    // The roll asks for common, but no common item is left. The store turns to another tier and
    // records the tier of the item it found, here fine.
    EXPECT_EQ(store->state().pending[2], (PendingGift{"shoe.sky", GiftTier::fine, {}}));

    // Everything is now owned or waiting: the next gift is the heart, with the asked tier.
    GiftState full = store->state();
    // Lifts the one-a-day rule and the minimum gap and puts the next check 2 s ahead, so the
    // rebuilt store reaches it on its second tick.
    full.lastGiftDay.clear();
    full.lastGift.reset();
    full.nextCheckAt = full.sessionSeconds + 2;
    defaults = CountingStore{};
    seed(full);
    store = make();
    store->tick(4, now + 10);
    random = ScriptedRandom{0.0, 0.01, 0.5};  // chance, tier (rare), pick
    store->tick(4, now + 12);
    ASSERT_EQ(store->state().pending.size(), 4u);
    // The heart keeps the tier that was rolled, here rare from 0.01, whereas the shoe above was
    // recorded under its own tier.
    EXPECT_EQ(store->state().pending[3], (PendingGift{"affection", GiftTier::rare, {}}));

    // Opening hands them over oldest first; the heart adds nothing to the owned items.
    const auto first = store->open();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (OpenedGift{GiftItem::shoe(ShoeColor::blush), GiftTier::common, {}}));
    EXPECT_TRUE(store->owns(GiftItem::shoe(ShoeColor::blush)));
    EXPECT_TRUE(store->isNew(GiftItem::shoe(ShoeColor::blush)));
    // These two are shoe.red and shoe.sky, which leaves the heart at the front.
    store->open();
    store->open();
    const size_t owned = store->state().owned.size();
    const auto heart = store->open();
    ASSERT_TRUE(heart);
    EXPECT_TRUE(heart->item.isAffection());
    EXPECT_EQ(heart->tier, GiftTier::rare);
    EXPECT_EQ(store->state().owned.size(), owned);
    EXPECT_FALSE(store->hasPending());
    EXPECT_FALSE(store->open());
}

TEST_P(GiftStoreTest, OpenedGiftsStayNewUntilSeen)
{
    const double now = at("2024-05-02T10:00:00");
    GiftState s = running(now);
    s.pending = {{"outfit.lace", GiftTier::fine, {}}, {"hair.rose", GiftTier::common, 31}};
    seed(s);
    auto store = make();
    EXPECT_EQ(store->open(), (OpenedGift{GiftItem::outfit(PetOutfit::lace), GiftTier::fine, {}}));
    // The tier and the anniversary count pass unchanged from the waiting gift to the opened one.
    EXPECT_EQ(store->open(), (OpenedGift{GiftItem::hair(HairColor::rose), GiftTier::common, 31}));
    EXPECT_TRUE(store->isNew(GiftItem::outfit(PetOutfit::lace)));

    const int before = saves();
    store->markSeen(GiftItem::outfit(PetOutfit::lace));
    EXPECT_FALSE(store->isNew(GiftItem::outfit(PetOutfit::lace)));
    EXPECT_TRUE(store->owns(GiftItem::outfit(PetOutfit::lace)));
    EXPECT_EQ(saves(), before + 1);
    // The lace outfit has been seen already and the maid outfit was never received, so neither
    // call has anything to remove.
    store->markSeen(GiftItem::outfit(PetOutfit::lace));
    store->markSeen(GiftItem::outfit(PetOutfit::maid));
    EXPECT_EQ(saves(), before + 1) << "seeing what is not new writes nothing";
}

TEST_P(GiftStoreTest, RarePicks)
{
    const double now = at("2024-05-02T10:00:00");
    struct Case {
        int level;
        std::int64_t used;
        std::int64_t left;
    };
    // Level 45 earns one pick and level 50 a second. What is left is earned minus used, held
    // between 0 and the number earned: at level 50, 5 used gives 0 instead of -3, and -3 used
    // gives 2 instead of 5.
    const Case cases[] = {{44, 0, 0}, {45, 0, 1}, {45, 1, 0}, {50, 0, 2}, {50, 1, 1}, {50, 5, 0}, {50, -3, 2}};
    for (const auto& c : cases) {
        defaults = CountingStore{};
        GiftState s = running(now);
        s.rarePicksUsed = c.used;
        seed(s);
        level = c.level;
        EXPECT_EQ(make()->rarePicksLeft(), c.left) << c.level << "/" << c.used;
    }

    defaults = CountingStore{};
    GiftState s = running(now);
    s.owned = {"outfit.redcarpet"};
    s.pending = {{"outfit.champagne", GiftTier::rare, {}}};
    seed(s);
    level = 50;
    auto store = make();
    EXPECT_FALSE(store->pickRare(GiftItem::outfit(PetOutfit::redcarpet))) << "already owned";
    EXPECT_FALSE(store->pickRare(GiftItem::outfit(PetOutfit::maid))) << "not a rare item";
    EXPECT_FALSE(store->pickRare(GiftItem::hair(HairColor::black))) << "not a rare item";
    // Changed after the store was made: art is looked up at the moment of the pick.
    art = [](PetOutfit o) { return o != PetOutfit::champagne; };
    EXPECT_FALSE(store->pickRare(GiftItem::outfit(PetOutfit::champagne))) << "no art";
    art = [](PetOutfit) { return true; };
    EXPECT_TRUE(store->pickRare(GiftItem::outfit(PetOutfit::champagne))) << "a waiting gift does not stop a pick";
    EXPECT_TRUE(store->isNew(GiftItem::outfit(PetOutfit::champagne)));
    // Two picks at level 50 less the one that worked; the four refusals cost nothing.
    EXPECT_EQ(store->rarePicksLeft(), 1);
    EXPECT_EQ(saved()->rarePicksUsed, 1);
}

TEST_P(GiftStoreTest, CollectionListsOutfitsRareFirst)
{
    auto store = make();
    const auto list = store->collection();
    ASSERT_EQ(list.size(), 17u);
    // The order within a tier matters outside this list too. redcarpet, office and campus stand at
    // 0, 2 and 14 here, and they are what a pick roll of 0.0 yields in the gift tests above.
    EXPECT_EQ(list[0], std::make_pair(GiftItem::outfit(PetOutfit::redcarpet), GiftTier::rare));
    EXPECT_EQ(list[1].second, GiftTier::rare);
    EXPECT_EQ(list[2], std::make_pair(GiftItem::outfit(PetOutfit::office), GiftTier::epic));
    EXPECT_EQ(list[10], std::make_pair(GiftItem::outfit(PetOutfit::lace), GiftTier::fine));
    EXPECT_EQ(list[14], std::make_pair(GiftItem::outfit(PetOutfit::campus), GiftTier::common));
    EXPECT_EQ(list[16], std::make_pair(GiftItem::outfit(PetOutfit::pleats), GiftTier::common));
}

TEST_P(GiftStoreTest, LegacyOutfitsAreHandedOverOnce)
{
    level = 20;
    auto store = make();
    // The outfits go straight into owned without being marked as new, so the set is compared here
    // and newItems must stay empty.
    EXPECT_EQ(store->state().owned, (std::set<QString>{"outfit.campus", "outfit.lace", "outfit.knit", "outfit.nurse",
                                                       "outfit.pleats", "outfit.teacher"}));
    EXPECT_TRUE(store->state().newItems.empty());
    level = 50;
    // Tried again in two ways at a higher level: on the running store, and through a new store
    // that has to find the flag in the saved state.
    store->migrateLegacyOutfits();
    store = make();
    EXPECT_EQ(store->state().owned.size(), 6u) << "never again, whatever the level";
}

TEST_P(GiftStoreTest, DaysTogetherCountsCalendarDays)
{
    GiftState s;
    s.firstDay = "2024-03-05";
    s.legacyMigrated = true;
    seed(s);
    auto store = make();
    struct Case {
        const char* local;
        std::int64_t days;
    };
    // Days are counted by calendar date, starting at 1. In New York, 11 March 00:00:30 is only 5
    // days, 23 hours and 30 seconds after the start of 5 March, so dividing seconds by 86400 would
    // give day 6 instead of 7. A date before the first day still counts as 1.
    const Case cases[] = {
        {"2024-03-05T23:59:00", 1}, {"2024-03-11T00:00:30", 7},  // across New York's spring-forward night
        {"2024-03-10T12:00:00", 6}, {"2024-11-04T00:30:00", 245}, {"2024-03-01T12:00:00", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store->daysTogether(at(c.local)), c.days) << c.local;

    // A first day that cannot be parsed gives day 1, the same floor as a date that lies before it.
    s.firstDay = "not a day";
    defaults = CountingStore{};
    seed(s);
    EXPECT_EQ(make()->daysTogether(at("2024-03-11T00:00:30")), 1);
}

TEST_P(GiftStoreTest, SavedStateLoadsBack)
{
    const double now = at("2024-05-02T10:00:00");
    GiftState s = running(now);
    s.sessionSeconds = 1234.5;
    s.nextCheckAt = 9000;
    // This moment is 22:13:20 UTC on 14 November 2023, already the 15th in Seoul. The saved day
    // must still come back as the 14th, since it is stored as text and not worked out from the
    // time.
    s.lastGift = 1'700'000'000;
    s.lastGiftDay = "2023-11-14";
    s.pending = {{"outfit.maid", GiftTier::epic, 7}, {"affection", GiftTier::common, {}}};
    s.owned = {"hair.ash", "outfit.campus"};
    s.newItems = {"hair.ash"};
    s.giftsSinceEpic = 4;
    s.anniversaries = {7, 31};
    s.rarePicksUsed = 1;
    seed(s);
    auto first = make();
    EXPECT_EQ(first->state(), s);
    // Makes the store save, so that the second store reads bytes the first one wrote and not those
    // from seed().
    first->markSeen(GiftItem::hair(HairColor::ash));
    auto second = make();
    EXPECT_EQ(second->state(), first->state());
}

}  // namespace

// One missing or mistyped field makes the whole value unreadable, unlike GrowthState, which fills
// missing keys with defaults.
TEST(GiftState, StrictDecoding)
{
    GiftState base;
    base.firstDay = "2024-05-01";
    base.pending = {{"outfit.lace", GiftTier::fine, 7}};
    const QJsonObject full = QJsonDocument::fromJson(base.encode()).object();
    // The rows below change one thing in this value. If it did not decode to begin with, the rows
    // expecting failure would pass for the wrong reason.
    ASSERT_TRUE(GiftState::decode(base.encode()));

    auto without = [&](const char* key) {
        QJsonObject o = full;
        o.remove(QLatin1String(key));
        return QJsonDocument(o).toJson();
    };
    auto with = [&](const char* key, const QJsonValue& value) {
        QJsonObject o = full;
        o.insert(QLatin1String(key), value);
        return QJsonDocument(o).toJson();
    };
    // Starts from a gift with a valid id and tier and changes one key. An undefined value takes
    // the key out instead of setting it.
    auto pendingWith = [&](const char* key, const QJsonValue& value) {
        QJsonObject g{{"itemID", "outfit.lace"}, {"tier", 1}};
        if (!value.isUndefined())
            g.insert(QLatin1String(key), value);
        else
            g.remove(QLatin1String(key));
        return with("pending", QJsonArray{g});
    };

    for (const char* key : {"firstDay", "sessionSeconds", "nextCheckAt", "lastGiftDay", "pending", "owned",
                            "newItems", "giftsSinceEpic", "anniversaries", "hintDay", "legacyMigrated",
                            "rarePicksUsed"})
        EXPECT_FALSE(GiftState::decode(without(key))) << "required: " << key;

    struct Case {
        QByteArray json;
        bool readable;
        const char* why;
    };
    // Tiers are stored as whole numbers, 0 for common up to 3 for rare, so 4 and -1 lie just
    // outside the range.
    const Case cases[] = {
        {without("lastGift"), true, "lastGift is optional"},
        {with("lastGift", QJsonValue::Null), true, "a null lastGift is none"},
        {pendingWith("anniversary", QJsonValue::Undefined), true, "a pending anniversary is optional"},
        {with("future", 1), true, "other keys are ignored"},
        {with("firstDay", QJsonValue::Null), false, "null for a required key"},
        {with("giftsSinceEpic", 2.5), false, "a fraction where a count belongs"},
        {with("rarePicksUsed", "1"), false, "text where a count belongs"},
        {with("legacyMigrated", 0), false, "a number where a boolean belongs"},
        {with("anniversaries", QJsonArray{7, 3.5}), false, "a fraction among the anniversaries"},
        {with("owned", QJsonArray{"hair.ash", 1}), false, "a number among the ids"},
        {with("lastGift", "yesterday"), false, "text where a time belongs"},
        {pendingWith("tier", 4), false, "a tier beyond rare"},
        {pendingWith("tier", -1), false, "a tier below common"},
        {pendingWith("tier", 1.5), false, "a fractional tier"},
        {pendingWith("itemID", QJsonValue::Undefined), false, "a pending gift without its id"},
        {pendingWith("anniversary", "7"), false, "text for an anniversary"},
        {with("pending", QJsonArray{1}), false, "a pending gift that is no object"},
        {"[]", false, "not an object"},
        {"{", false, "not JSON"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GiftState::decode(c.json).has_value(), c.readable) << c.why;

    // lastGift counts seconds from the start of 2001 (UTC).
    const auto epoch = GiftState::decode(with("lastGift", 0));
    ASSERT_TRUE(epoch && epoch->lastGift);
    EXPECT_EQ(*epoch->lastGift, 978307200.0);
    // In memory the time counts from 1970, and 978307200 is the start of 2001. Decoding adds that
    // offset and encoding takes it off, so one day later is written as 86400.
    GiftState later = base;
    later.lastGift = 978307200.0 + 86400;
    EXPECT_EQ(QJsonDocument::fromJson(later.encode()).object().value("lastGift").toDouble(), 86400);
}

TEST(GiftStoreLoading, UnreadableValueIsKeptAsideBeforeTheMigrationSavesDefaults)
{
    pellwick::testing::ensureApplication();
    FakeClock clock;
    ScriptedRandom random;
    MemoryKeyValueStore defaults;
    GiftState s;
    s.owned = {"outfit.redcarpet", "outfit.champagne"};
    QJsonObject o = QJsonDocument::fromJson(s.encode()).object();
    // A single missing key is enough to make the value unreadable, although the owned items in it
    // are intact.
    o.remove("rarePicksUsed");
    const QByteArray unreadable = QJsonDocument(o).toJson();
    defaults.setValue(GiftStore::storageKey(), unreadable);

    // Creating the store loads the state and then saves it through the migration. The copy must be
    // made between the two, or that save would wipe out the last record of the owned items. Level
    // 1 receives no outfits, so owned can be expected empty.
    GiftStore store(defaults, clock, random, [](PetOutfit) { return true; }, [] { return 1; }, [] { return 0.0; });
    EXPECT_TRUE(store.state().owned.empty());
    EXPECT_TRUE(store.state().legacyMigrated);
    EXPECT_EQ(defaults.value(GiftStore::unreadableKey()), QVariant(unreadable));
    EXPECT_EQ(GiftState::decode(*defaults.data(GiftStore::storageKey())), store.state());
}

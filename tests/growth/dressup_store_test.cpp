/*
 * Checks which dress-up colours count as owned, how the worn look changes, and how boxes and
 * shards are earned, opened and spent. Most tests build a DressupStore over an in-memory key-value
 * store, drive it by direct calls, ticks or rewards posted on the hub, and compare its state with
 * what DressupState::decode reads back from storage. Level, gifts and day are fixture members read
 * through callbacks, so a test can change them after the store exists. Hub posts take effect after
 * deliver(), not inside the posting call. The closing tests cover the stored JSON itself.
 */
#include "growth/dressup_store.h"

#include "growth/event_hub.h"
#include "platform/key_value_store.h"
#include "support/fakes.h"
#include "support/test_application.h"

#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

using namespace pellwick;

namespace {

// The levels noted here carry the expectations below: an item is owned from its level on, that
// level included. Rarity shows when a box repeats an owned item: hair black pays five shards, hair
// ash two.
const DressupItem hairAsh = DressupItem::hair(HairColor::ash);            // level 2
const DressupItem hairBlack = DressupItem::hair(HairColor::black);        // level 14, rare
const DressupItem hairLavender = DressupItem::hair(HairColor::lavender);  // level 17, rare
const DressupItem shoeSky = DressupItem::shoe(ShoeColor::sky);            // level 15, rare
const DressupItem shoeRed = DressupItem::shoe(ShoeColor::red);            // level 12

class DressupStoreTest : public ::testing::Test {
protected:
    void SetUp() override { pellwick::testing::ensureApplication(); }

    // Builds a store over the fixture's defaults and hub. A second call in one test gives a store
    // that loads whatever the first one saved, which is how the tests imitate a restart.
    std::unique_ptr<DressupStore> make(bool boxesEnabled = false)
    {
        // The callbacks capture the fixture, not values, so raising level or filling gifted later
        // changes what an existing store answers.
        auto store = std::make_unique<DressupStore>(
            defaults, boxesEnabled, [this] { return level; },
            [this](const DressupItem& item) {
                // Counting the calls lets a test prove that ownership was settled before the gifts
                // were consulted, which the returned bool alone can't show.
                ++giftedCalls;
                return gifted.count(item.id()) > 0;
            },
            hub);
        // A fixed day key keeps the tests independent of the real date and time zone; assigning
        // day is what starts a new day.
        store->setDayKeyProvider([this](double) { return day; });
        // These stand in for the machine: the first gives idle seconds, the second the received
        // byte count. They are read when a tick isn't handed the value, so sensorReads tells
        // whether the store looked at the machine at all.
        store->setSensors({[this] {
                               ++sensorReads;
                               return 0.0;
                           },
                           [this]() -> std::optional<std::uint64_t> {
                               ++sensorReads;
                               return std::nullopt;
                           }});
        // Each call to make() adds one more connection to the same hub, so a test that counts
        // lookChanges must build a single store; with two, every post would count twice.
        QObject::connect(&hub, &EventHub::dressupLookChanged, [this] { ++lookChanges; });
        return store;
    }

    void deliver() { pellwick::testing::deliverQueued(); }

    // Decodes what is in storage rather than what the store holds in memory. Empty means either
    // that the key is absent or that its bytes can't be decoded.
    std::optional<DressupState> stored() const
    {
        const auto bytes = defaults.data(DressupStore::storageKey());
        return bytes ? DressupState::decode(*bytes) : std::nullopt;
    }

    MemoryKeyValueStore defaults;
    EventHub hub;
    int level = 1;
    std::set<QString> gifted;
    int giftedCalls = 0;
    int sensorReads = 0;
    int lookChanges = 0;
    QString day = QStringLiteral("2026-03-01");
};

}  // namespace

TEST_F(DressupStoreTest, FreshInstallOwnsDefaultsAndLevelUnlockedItems)
{
    level = 7;
    auto store = make();
    EXPECT_TRUE(store->look().isDefault());
    EXPECT_EQ(store->state(), DressupState());
    // At level 7 hair ash (level 2) is owned and shoe red (level 12) is not. Reaching a level
    // unlocks an item without marking it as new, hence no news afterwards.
    for (const DressupItem& item : DressupItem::allItems())
        EXPECT_EQ(store->owns(item), item.level() <= 7) << item.id().toStdString();
    EXPECT_FALSE(store->hasNews());
    EXPECT_FALSE(defaults.contains(DressupStore::storageKey()));  // nothing written at creation
}

TEST_F(DressupStoreTest, OwnsTestsDefaultLevelOwnedGiftedInThatOrder)
{
    level = 1;
    DressupState s;
    // Each ownership route gets its own item: hair black sits in the saved owned set, shoe sky is
    // known to the gift callback alone, and level 1 unlocks neither.
    s.owned = {hairBlack.id()};
    defaults.setValue(DressupStore::storageKey(), *s.encode());
    gifted = {shoeSky.id()};
    auto store = make();

    struct Case {
        DressupItem item;
        int level;
        bool owns;
        int giftedCalls;  // the gift store is asked only when nothing before it holds
    };
    // Shoe sky appears twice on purpose: at level 1 the gift callback has to answer, one call,
    // while at level 15 the level settles it with no call. Defaults hold even at level 0 or -5.
    const Case cases[] = {
        {DressupItem::hair(HairColor::blonde), 0, true, 0},
        {DressupItem::shoe(ShoeColor::original), -5, true, 0},
        {hairAsh, 2, true, 0},
        {hairAsh, 1, false, 1},
        {hairBlack, 1, true, 0},  // in the owned set
        {shoeSky, 1, true, 1},    // gifted
        {shoeSky, 15, true, 0},
        {hairLavender, 16, false, 1},
    };
    for (const Case& c : cases) {
        // The store reads the level at each question, so one store serves the whole table. The
        // call count has to restart for each row.
        level = c.level;
        giftedCalls = 0;
        EXPECT_EQ(store->owns(c.item), c.owns) << c.item.id().toStdString() << " at level " << c.level;
        EXPECT_EQ(giftedCalls, c.giftedCalls) << c.item.id().toStdString();
    }
}

TEST_F(DressupStoreTest, EquipPostsTheLookChangeOnlyWhenTheLookChanges)
{
    level = 1;
    gifted = {shoeSky.id()};
    DressupState s;
    // Both items start as new, so equipping one must clear that one mark and leave the other.
    s.newItems = {shoeSky.id(), hairAsh.id()};
    defaults.setValue(DressupStore::storageKey(), *s.encode());
    auto store = make();
    int changes = 0;
    QObject::connect(store.get(), &DressupStore::stateChanged, [&] { ++changes; });

    // Not owned: nothing changes, nothing is stored or posted.
    const QVariant before = defaults.value(DressupStore::storageKey());
    store->equip(hairAsh);
    deliver();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(defaults.value(DressupStore::storageKey()), before);
    EXPECT_EQ(lookChanges, 0);

    // A gifted shoe colour: stored, cleared from the new items, posted once after the call.
    store->equip(shoeSky);
    EXPECT_EQ(lookChanges, 0) << "posted later, never inside equip";
    deliver();
    EXPECT_EQ(lookChanges, 1);
    // The look is built from a shoe colour alone, so this also checks that the hair is still the
    // default.
    EXPECT_EQ(store->look(), DressupLook(ShoeColor::sky));
    EXPECT_EQ(stored()->shoe, ShoeColor::sky);
    EXPECT_EQ(stored()->newItems, std::set<QString>{hairAsh.id()});

    // The colour already worn: stored again, no post.
    defaults.remove(DressupStore::storageKey());
    store->equip(shoeSky);
    deliver();
    EXPECT_EQ(lookChanges, 1);
    ASSERT_TRUE(stored());
    // Two accepted calls, two signals: stateChanged fires even when the same colour is equipped
    // again, while the hub's look change does not.
    EXPECT_EQ(changes, 2);

    // Back to the default hair, which was never changed: no post either.
    store->equip(DressupItem::hair(HairColor::blonde));
    deliver();
    EXPECT_EQ(lookChanges, 1);
    store->equip(DressupItem::shoe(ShoeColor::original));
    deliver();
    EXPECT_EQ(lookChanges, 2);
    EXPECT_TRUE(store->look().isDefault());
}

TEST_F(DressupStoreTest, WithBoxesDisabledTheEconomyNeverWrites)
{
    DressupState s;
    // An old day and a small byte reading are bait: an active economy would roll the day over and
    // replace lastBytes on the first tick.
    s.day = QStringLiteral("2020-01-01");
    s.lastBytes = 10;
    defaults.setValue(DressupStore::storageKey(), *s.encode());
    const QVariant before = defaults.value(DressupStore::storageKey());
    auto store = make(false);
    int changes = 0;
    QObject::connect(store.get(), &DressupStore::stateChanged, [&] { ++changes; });

    hub.postDressupGrowthReward(EventHub::streakReward());
    hub.postDressupGrowthReward(EventHub::weeklyReward());
    hub.postDressupGrowthReward(EventHub::coolDownReward());
    deliver();
    store->grant(DressupBox::weekly);
    // Neither idle time nor bytes are passed, so an active store would have to ask the sensors
    // here.
    for (int i = 0; i < 5; ++i)
        store->tick(10, 1'700'000'000.0 + i * 4000, std::nullopt, std::nullopt);
    // Here both readings are given. From the saved 10 bytes this is a rise of 899,999,990, well
    // beyond the 500,000,000 that earn a surf box when boxes are enabled.
    store->tick(10, 1'700'100'000.0, 0.0, 900'000'000u);

    EXPECT_EQ(changes, 0);
    EXPECT_EQ(sensorReads, 0) << "the machine is not even read";
    EXPECT_EQ(store->state(), s);
    EXPECT_EQ(defaults.value(DressupStore::storageKey()), before);
    // Checking the list of keys as well rules out a write under some other name.
    EXPECT_EQ(defaults.keys(), QStringList{DressupStore::storageKey()});
    EXPECT_FALSE(store->hasNews());
}

TEST_F(DressupStoreTest, GrowthRewardsWithBoxesEnabled)
{
    auto store = make(true);
    // Four rewards, three effects at most: streak and weekly each add a box, cool-down adds one
    // shard and the unknown name adds nothing. The boxes keep the order in which the rewards were
    // posted.
    hub.postDressupGrowthReward(EventHub::streakReward());
    hub.postDressupGrowthReward(EventHub::coolDownReward());
    hub.postDressupGrowthReward(QStringLiteral("other"));
    hub.postDressupGrowthReward(EventHub::weeklyReward());
    // The rewards are still queued at this point, so the store must not have changed yet.
    EXPECT_TRUE(store->state().unopened.empty());
    deliver();
    EXPECT_EQ(store->state().unopened, (std::vector<DressupBox>{DressupBox::streak, DressupBox::weekly}));
    EXPECT_EQ(store->state().shards, 1);
    EXPECT_EQ(stored(), store->state());

    // A store that is gone no longer answers: the reward reaches nobody and the saved state
    // stays as the store left it.
    const std::optional<DressupState> saved = stored();
    const QVariant savedBytes = defaults.value(DressupStore::storageKey());
    // Destroying the store has to end its subscription, or the late rewards would reach an object
    // that no longer exists.
    store.reset();
    hub.postDressupGrowthReward(EventHub::streakReward());
    hub.postDressupGrowthReward(EventHub::weeklyReward());
    deliver();
    EXPECT_EQ(defaults.value(DressupStore::storageKey()), savedBytes);
    EXPECT_EQ(stored(), saved);

    // A new store over the same defaults starts from what was saved, without the late rewards.
    auto again = make(true);
    EXPECT_EQ(again->state().unopened, (std::vector<DressupBox>{DressupBox::streak, DressupBox::weekly}));
    EXPECT_EQ(again->state().shards, 1);
}

TEST_F(DressupStoreTest, OpeningBoxesAndExchangingShards)
{
    level = 1;
    auto store = make(true);
    // Without a box there is no result, and lastOpened stays empty too, so a failed opening leaves
    // no trace.
    EXPECT_FALSE(store->openNext(0.1, 0.1));
    EXPECT_FALSE(store->lastOpened());

    store->grant(DressupBox::weekly);
    store->grant(DressupBox::weekly);
    store->grant(DressupBox::work);
    EXPECT_TRUE(store->hasNews());

    // The first argument is the rarity roll and the second picks within that rarity: 0.1 lands on
    // rare and 0.0 takes its first item.
    const auto first = store->openNext(0.1, 0.0);  // hair black, new
    EXPECT_EQ(first, DressupOpenResult::newItem(hairBlack));
    EXPECT_TRUE(store->isNew(hairBlack));
    EXPECT_TRUE(store->owns(hairBlack));
    const auto second = store->openNext(0.1, 0.0);  // again: five shards
    EXPECT_EQ(second, DressupOpenResult::shards(hairBlack, 5));
    EXPECT_EQ(store->lastOpened(), second);
    EXPECT_EQ(store->state().shards, 5);
    // Raising the level between openings turns hair ash into a duplicate although it was never
    // drawn: two shards on top of five make seven. At level 1 it would not have been owned yet.
    level = 2;
    EXPECT_EQ(store->openNext(0.5, 0.0), DressupOpenResult::shards(hairAsh, 2));  // unlocked by level
    EXPECT_EQ(store->state().shards, 7);
    EXPECT_TRUE(store->state().unopened.empty());

    DressupState rich = store->state();
    // One shard short of the price of a rare item: 14 is refused, 15 is accepted and leaves 0. A
    // store loads its state on creation, so each new balance has to be saved first and read by a
    // fresh store.
    rich.shards = 14;
    defaults.setValue(DressupStore::storageKey(), *rich.encode());
    auto other = make(true);
    EXPECT_FALSE(other->canExchange(shoeSky));
    EXPECT_FALSE(other->exchange(shoeSky));
    rich.shards = 15;
    defaults.setValue(DressupStore::storageKey(), *rich.encode());
    other = make(true);
    EXPECT_TRUE(other->canExchange(shoeSky));
    // Both refusals happen with 15 shards in hand, so ownership is the reason and not the balance.
    EXPECT_FALSE(other->canExchange(hairAsh)) << "unlocked by level";
    EXPECT_FALSE(other->canExchange(hairBlack)) << "already owned";
    EXPECT_TRUE(other->exchange(shoeSky));
    EXPECT_EQ(other->state().shards, 0);
    // An exchanged item is treated like a drawn one: it joins the owned set and is marked as new
    // until markSeen clears it.
    EXPECT_TRUE(other->state().owned.count(shoeSky.id()));
    EXPECT_TRUE(other->state().newItems.count(shoeSky.id()));
    EXPECT_EQ(stored(), other->state());

    other->markSeen(shoeSky);
    EXPECT_FALSE(other->isNew(shoeSky));
    // Removing the key exposes any needless write: marking an item that is no longer new must
    // leave storage untouched.
    defaults.remove(DressupStore::storageKey());
    other->markSeen(shoeSky);  // not there: nothing written
    EXPECT_FALSE(defaults.contains(DressupStore::storageKey()));
}

TEST_F(DressupStoreTest, OpeningDrawsTheRarityRollThenThePickRoll)
{
    auto store = make(true);
    pellwick::testing::ScriptedRandom random;  // fails the test when drawn beyond its script
    store->setRandom(random);
    EXPECT_FALSE(store->openNext());  // no box: nothing drawn
    store->grant(DressupBox::weekly);
    // The rolls differ so that their order shows: 0.1 selects rare, then 0.99 takes the far end of
    // the list whose first item, at 0.0, was hair black.
    random.push(0.1);
    random.push(0.99);
    EXPECT_EQ(store->openNext(), DressupOpenResult::newItem(shoeSky));
    // A count of exactly two also confirms that the attempt without a box used no random number.
    EXPECT_EQ(random.drawn(), 2u);
}

TEST_F(DressupStoreTest, ActiveTimeEarnsWorkBoxes)
{
    auto store = make(true);
    double t = 1'700'000'000.0;
    // There is no earlier time to measure from, so nothing can be earned yet, but the day key is
    // already set.
    store->tick(10, t, 0.0, std::nullopt);  // the first tick only records the time
    EXPECT_EQ(store->state().activeSecondsToday, 0);
    EXPECT_EQ(store->state().day, day);

    store->tick(10, t += 2, 10.0);
    EXPECT_EQ(store->state().activeSecondsToday, 2);
    // The idle time exceeds what still counts as activity, so these two seconds are lost. The
    // recorded time advances all the same.
    store->tick(10, t += 2, 120.0);  // idle too long
    EXPECT_EQ(store->state().activeSecondsToday, 2);
    store->tick(10, t += 11, 0.0);  // gap beyond the maximum, but the time moves
    EXPECT_EQ(store->state().activeSecondsToday, 2);
    // Had the 11-second gap not moved the recorded time, this gap would measure 14 seconds and be
    // dropped. Instead 3 seconds join the 2 already counted.
    store->tick(10, t += 3, 0.0);
    EXPECT_EQ(store->state().activeSecondsToday, 5);
    store->tick(10, t, 0.0);  // no time passed
    // The recorded time follows the clock back, and t is lowered to match. If it stayed ahead, the
    // first step of the loop below would measure zero and the total would end at 3595.
    store->tick(10, t - 5, 0.0);  // clock set back
    t -= 5;
    EXPECT_EQ(store->state().activeSecondsToday, 5);

    // Up to 3600 s: one work box; never more than three a day.
    for (int i = 0; i < 3595 / 5; ++i)
        store->tick(10, t += 5, 0.0);
    EXPECT_EQ(store->state().activeSecondsToday, 3600);
    EXPECT_EQ(store->state().unopened, std::vector<DressupBox>{DressupBox::work});
    // A first argument of 1e9 lets a gap of hours count. The total becomes 18,000 seconds, five
    // hours' worth, yet the day's limit stops at three boxes, two of them granted by this single
    // tick.
    store->tick(1e9, t += 4 * 3600, 0.0);
    EXPECT_EQ(store->state().workBoxesToday, 3);
    EXPECT_EQ(store->state().unopened.size(), 3u);
    store->tick(1e9, t += 3600, 0.0);
    EXPECT_EQ(store->state().unopened.size(), 3u);

    // A new day resets the counters; boxes stay.
    day = QStringLiteral("2026-03-02");
    // The reset comes before the gap is credited, so the whole 3600 seconds belong to the new day
    // and earn its first box, the fourth unopened one.
    store->tick(1e9, t += 3600, 0.0);
    EXPECT_EQ(store->state().day, day);
    EXPECT_EQ(store->state().activeSecondsToday, 3600);
    EXPECT_EQ(store->state().workBoxesToday, 1);
    EXPECT_EQ(store->state().unopened.size(), 4u);
    EXPECT_EQ(stored(), store->state());
}

TEST_F(DressupStoreTest, StoredCountsOutOfRangeAreClamped)
{
    // A negative count of today's work boxes must not hand out boxes without end, nor a
    // negative balance of shards leave a debt.
    DressupState s;
    s.day = day;
    s.workBoxesToday = -1'000'000'000'000;
    s.shards = -40;
    defaults.setValue(DressupStore::storageKey(), *s.encode());
    auto store = make(true);
    EXPECT_EQ(store->state().workBoxesToday, 0);
    EXPECT_EQ(store->state().shards, 0);
    double t = 1'700'000'000.0;
    // This tick just sets the starting time. The next one credits 7200 seconds, which must give
    // two boxes, counted from the clamped zero.
    store->tick(1e9, t, 0.0);
    store->tick(1e9, t + 2 * 3600, 0.0);
    EXPECT_EQ(store->state().unopened.size(), 2u);
    EXPECT_EQ(store->state().workBoxesToday, 2);

    // The shards in s are still -40, so getting the daily limit here instead of a fresh state's 0
    // also shows that a negative balance doesn't make the saved value unreadable.
    s.workBoxesToday = 1'000;  // more than a day can give
    defaults.setValue(DressupStore::storageKey(), *s.encode());
    EXPECT_EQ(make(true)->state().workBoxesToday, DressupRules::workBoxesPerDay);
}

TEST_F(DressupStoreTest, TickWithoutATimeReadsTheClock)
{
    auto store = make(true);
    pellwick::testing::FakeClock clock(1'700'000'000.0);
    store->setClock(clock);
    // The fixture's provider would answer 2026-03-01 whatever the clock says, so it must be
    // removed for the clock's zone to decide.
    store->setDayKeyProvider(nullptr);  // the day of the clock's time zone
    clock.setTimeZone(QTimeZone(QByteArray("Asia/Seoul")));
    clock.set(1'700'000'000.0);  // 2023-11-14 22:13 UTC, already the 15th in Seoul
    store->tick(10, std::nullopt, 0.0);
    // Both ticks must take their time from the clock for the gap to come out as 3 seconds.
    clock.advance(3);
    store->tick(10, std::nullopt, 0.0);
    EXPECT_EQ(store->state().activeSecondsToday, 3);
    EXPECT_EQ(store->state().day, "2023-11-15");
}

TEST_F(DressupStoreTest, ReceivedBytesEarnOneSurfBoxADay)
{
    auto store = make(true);
    double t = 1'700'000'000.0;
    store->tick(10, t, 0.0, 1000u);  // the first reading is only recorded
    EXPECT_EQ(store->state().bytesToday, 0u);
    EXPECT_EQ(store->state().lastBytes, 1000u);

    // One byte short of the 500,000,000 that earn the box.
    store->tick(10, t += 1, 0.0, 1000u + 499'999'999u);
    EXPECT_TRUE(store->state().unopened.empty());
    // The rise of 24,499,999,001 bytes is left out of the day's total, but the reading becomes the
    // new base. So the next single byte brings the total to 500,000,000 and the box.
    store->tick(10, t += 1, 0.0, 25'000'000'000u);  // a jump this large is not traffic
    EXPECT_EQ(store->state().bytesToday, 499'999'999u);
    EXPECT_EQ(store->state().lastBytes, 25'000'000'000u);
    store->tick(10, t += 1, 0.0, 25'000'000'001u);
    EXPECT_EQ(store->state().unopened, std::vector<DressupBox>{DressupBox::surf});
    EXPECT_TRUE(store->state().surfBoxToday);
    // Another 999,999,999 bytes arrive, and the day's surf box has already been given.
    store->tick(10, t += 1, 0.0, 26'000'000'000u);
    EXPECT_EQ(store->state().unopened.size(), 1u);

    // A 32-bit counter that wrapped.
    DressupState s;
    s.day = day;
    s.lastBytes = 0xFFFF'FF00u;
    defaults.setValue(DressupStore::storageKey(), *s.encode());
    auto wrapped = make(true);
    // From 0xFFFFFF00 it takes 0x100 bytes to wrap and 0x100 more to reach the reading, 0x200 in
    // all. The base comes from storage, so even a new store's first tick counts bytes.
    wrapped->tick(10, t, 0.0, 0x100u);
    EXPECT_EQ(wrapped->state().bytesToday, 0x200u);

    // Without any reading the bytes step is skipped and nothing is written.
    defaults.remove(DressupStore::storageKey());
    // The time is the same as in the last tick, so no active time is earned either. Idle time is
    // passed in, so the single sensor read is the byte counter, which has no answer.
    wrapped->tick(10, t, 0.0);
    EXPECT_FALSE(defaults.contains(DressupStore::storageKey()));
    EXPECT_EQ(sensorReads, 1);
}

TEST(DressupStateCoding, StrictDecodingTable)
{
    // The text is compact and in the order encode writes, because it is also compared byte for
    // byte with the encoded result.
    const QByteArray full =
        R"({"owned":["hair.ash","shoe.sky"],"hair":"ash","shoe":"sky","unopened":["work","weekly"],"shards":7,)"
        R"("newItems":["hair.ash"],"day":"2026-03-01","activeSecondsToday":12.5,"workBoxesToday":1,)"
        R"("bytesToday":300,"surfBoxToday":true,"lastBytes":4096})";
    const auto decoded = DressupState::decode(full);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->owned, (std::set<QString>{"hair.ash", "shoe.sky"}));
    EXPECT_EQ(decoded->hair, HairColor::ash);
    EXPECT_EQ(decoded->shoe, ShoeColor::sky);
    EXPECT_EQ(decoded->unopened, (std::vector<DressupBox>{DressupBox::work, DressupBox::weekly}));
    EXPECT_EQ(decoded->shards, 7);
    EXPECT_EQ(decoded->activeSecondsToday, 12.5);
    EXPECT_EQ(decoded->lastBytes, 4096u);
    EXPECT_EQ(decoded->encode(), full) << "written in field order";

    // Each row is the valid text with one edit, so a refusal can be blamed on that edit.
    // QByteArray::replace changes every occurrence, so the search text must be specific enough to
    // hit one place.
    auto replaced = [&](const char* from, const char* to) {
        QByteArray s = full;
        return s.replace(from, to);
    };
    struct Case {
        const char* what;
        QByteArray json;
        bool readable;
    };
    // Of these fields lastBytes may be absent or null. Hair, shoe and boxes must match a known
    // name exactly, while owned accepts any text. 9007199254740993 is 2^53 + 1, the first whole
    // number a double can't hold, so it is refused rather than rounded.
    const Case cases[] = {
        {"lastBytes absent", replaced(R"(,"lastBytes":4096)", ""), true},
        {"lastBytes null", replaced("4096", "null"), true},
        {"unknown keys ignored", replaced("{", R"({"extra":1,)"), true},
        {"shards missing", replaced(R"("shards":7,)", ""), false},
        {"day missing", replaced(R"("day":"2026-03-01",)", ""), false},
        {"hair names no colour", replaced(R"("hair":"ash")", R"("hair":"gold")"), false},
        {"shoe capitalised", replaced(R"("shoe":"sky")", R"("shoe":"Sky")"), false},
        {"box names no box", replaced(R"("weekly"])", R"("monthly"])"), false},
        {"shards fraction", replaced(R"("shards":7)", R"("shards":7.5)"), false},
        {"shards as text", replaced(R"("shards":7)", R"("shards":"7")"), false},
        {"workBoxes fraction", replaced(R"("workBoxesToday":1)", R"("workBoxesToday":0.5)"), false},
        {"bytesToday negative", replaced(R"("bytesToday":300)", R"("bytesToday":-1)"), false},
        {"bytesToday beyond exact", replaced(R"("bytesToday":300)", R"("bytesToday":18446744073709551615)"), false},
        {"lastBytes beyond exact", replaced("4096", "9007199254740993"), false},
        {"lastBytes fraction", replaced("4096", "4096.5"), false},
        {"surfBoxToday as number", replaced("true", "1"), false},
        {"owned holds a number", replaced(R"(["hair.ash","shoe.sky"])", R"(["hair.ash",3])"), false},
        {"owned any text", replaced(R"("hair.ash","shoe.sky")", R"("not an id")"), true},
        {"newItems not an array", replaced(R"(["hair.ash"],"day")", R"("hair.ash","day")"), false},
        {"active seconds as text", replaced("12.5", R"("12.5")"), false},
        {"not an object", "[]", false},
        {"not JSON", "{\"owned\":", false},
        {"empty", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DressupState::decode(c.json).has_value(), c.readable) << c.what;

    DressupState bad;
    // JSON has no way to write NaN, so encode returns nothing. Code that dereferences its result
    // needs a finite number of seconds.
    bad.activeSecondsToday = std::nan("");
    EXPECT_FALSE(bad.encode());
}

TEST(DressupStateCoding, RoundTripThroughTheStore)
{
    pellwick::testing::ensureApplication();
    MemoryKeyValueStore defaults;
    EventHub hub;
    DressupState s;
    // The last id needs escaping for its quotes and its newline.
    s.owned = {"hair.cherry", "shoe.blush", "hair.\"odd\"\n"};
    s.hair = HairColor::cherry;
    s.shoe = ShoeColor::blush;
    // The repeated surf box checks that unopened boxes keep both order and duplicates.
    s.unopened = {DressupBox::surf, DressupBox::streak, DressupBox::surf};
    s.shards = 3;
    s.newItems = {"shoe.blush"};
    s.day = QStringLiteral("2026-12-31");
    // In doubles this sum is 0.30000000000000004, so it survives only if every significant digit
    // is written.
    s.activeSecondsToday = 0.1 + 0.2;
    s.workBoxesToday = 2;
    s.bytesToday = DressupState::maxExactInteger;
    s.surfBoxToday = true;
    // Zero is a real reading and must not come back as an absent one.
    s.lastBytes = 0;
    defaults.setValue(DressupStore::storageKey(), *s.encode());
    DressupStore store(defaults, true, [] { return 1; }, nullptr, hub);
    EXPECT_EQ(store.state(), s);
    EXPECT_EQ(store.look(), DressupLook(HairColor::cherry, ShoeColor::blush));
}

TEST(DressupStateCoding, UnreadableValueIsKeptAsideBeforeTheFreshStateReplacesIt)
{
    pellwick::testing::ensureApplication();
    MemoryKeyValueStore defaults;
    EventHub hub;
    // This is valid JSON with required fields missing, so decoding refuses it as a whole instead
    // of filling the gaps.
    const QByteArray unreadable = R"({"owned":["hair.ash"],"hair":"ash"})";
    defaults.setValue(DressupStore::storageKey(), unreadable);
    // Level 50 makes hair rose owned, which the later equip depends on. Boxes are disabled, so
    // setting the value aside doesn't hang on the economy.
    DressupStore store(defaults, false, [] { return 50; }, nullptr, hub);
    EXPECT_EQ(store.state(), DressupState());
    EXPECT_EQ(defaults.data(QStringLiteral("dressup_v1.unreadable")), unreadable);
    EXPECT_EQ(defaults.data(DressupStore::storageKey()), unreadable) << "kept until the next change";

    // The first accepted change overwrites the main key, and from then on the copy is the one
    // place where the old bytes remain.
    store.equip(DressupItem::hair(HairColor::rose));
    EXPECT_EQ(DressupState::decode(*defaults.data(DressupStore::storageKey()))->hair, HairColor::rose);
    EXPECT_EQ(defaults.data(QStringLiteral("dressup_v1.unreadable")), unreadable);

    // A value of another kind is kept aside as it was.
    MemoryKeyValueStore other;
    // This value is text and not bytes, so the copy must keep its kind as well as its content.
    other.setValue(DressupStore::storageKey(), QStringLiteral("text"));
    DressupStore second(other, false, nullptr, nullptr, hub);
    EXPECT_EQ(other.text(QStringLiteral("dressup_v1.unreadable")), QStringLiteral("text"));
    EXPECT_FALSE(second.owns(hairAsh)) << "no level provider: nothing unlocked by level";
}

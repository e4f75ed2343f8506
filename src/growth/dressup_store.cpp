// The companion's wardrobe (owned and worn colours, the box economy), for her pictures, the
// dress-up page and the monitor's hand-off.
#include "growth/dressup_store.h"

#include "growth/dressup_sensors.h"
#include "growth/event_hub.h"
#include "growth/gift_store.h"
#include "growth/growth_store.h"
#include "growth/stored_value.h"
#include "platform/clock.h"
#include "platform/key_value_store.h"
#include "platform/random.h"

#include <cmath>

namespace pellwick {

namespace {

// Bytes over this many between two readings are taken as a counter reset, not traffic.
constexpr std::uint64_t largestByteDelta = 20'000'000'000ull;

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    const std::int64_t limit = DressupState::maxExactInteger;
    if (b > 0 && a > limit - b)
        return limit;
    if (b < 0 && a < -limit - b)
        return -limit;
    return a + b;
}

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b)
{
    const auto limit = static_cast<std::uint64_t>(DressupState::maxExactInteger);
    if (a >= limit || b > limit - a)
        return limit;
    return a + b;
}

}  // namespace

const QString& DressupStore::storageKey()
{
    static const QString key = QStringLiteral("dressup_v1");
    return key;
}

DressupStore::DressupStore(KeyValueStore& defaults, bool boxesEnabled, LevelProvider level, GiftedProvider gifted,
                           EventHub& hub, QObject* parent)
    : QObject(parent)
    , defaults_(defaults)
    , level_(std::move(level))
    , gifted_(std::move(gifted))
    , sensors_{[] { return DressupSensors::secondsSinceInput(DressupRules::idleLimit); }, DressupSensors::receivedBytes}
    , hub_(hub)
    , clock_(&SystemClock::shared())
    , random_(&SystemRandom::shared())
    , boxesEnabled_(boxesEnabled)
{
    const QVariant stored = defaults_.value(storageKey());
    if (stored.isValid()) {
        const auto decoded = stored.typeId() == QMetaType::QByteArray ? DressupState::decode(stored.toByteArray())
                                                                       : std::nullopt;
        if (decoded) {
            state_ = *decoded;
        } else {
            // Keep what the user had before the fresh state overwrites it on the next change.
            StoredValue::keepUnreadable(defaults_, storageKey(), stored);
        }
    }
    // The hub delivers on the main thread, later; the connection ends with this store.
    connect(&hub_, &EventHub::dressupGrowthReward, this, &DressupStore::onGrowthReward);
}

DressupStore& DressupStore::shared()
{
    // The first companion's level unlocks items whichever companion is shown; the gift store
    // is asked by the same id.
    static DressupStore* store = new DressupStore(
        standardDefaults(), false, [] { return GrowthStore::shared().progress(MuseCharacter::blonde).level; },
        [](const DressupItem& item) { return GiftStore::shared().owns(GiftStore::item(item.id())); },
        EventHub::shared());
    return *store;
}

void DressupStore::setDayKeyProvider(DayKeyProvider dayKey)
{
    dayKey_ = std::move(dayKey);
}

void DressupStore::setSensors(Sensors sensors)
{
    sensors_ = std::move(sensors);
}

void DressupStore::setClock(Clock& clock)
{
    clock_ = &clock;
}

void DressupStore::setRandom(Random& random)
{
    random_ = &random;
}

void DressupStore::onGrowthReward(const QString& object)
{
    if (!boxesEnabled_)
        return;
    if (object == EventHub::streakReward()) {
        grant(DressupBox::streak);
    } else if (object == EventHub::weeklyReward()) {
        grant(DressupBox::weekly);
    } else if (object == EventHub::coolDownReward()) {
        state_.shards = saturatingAdd(state_.shards, std::int64_t{1});
        changed();
    }
}

bool DressupStore::unlockedWithoutShards(const DressupItem& item) const
{
    if (item.isDefault())
        return true;
    if (level_ && level_() >= item.level())
        return true;
    if (state_.owned.count(item.id()))
        return true;
    return gifted_ && gifted_(item);
}

bool DressupStore::owns(const DressupItem& item) const
{
    return unlockedWithoutShards(item);
}

bool DressupStore::isNew(const DressupItem& item) const
{
    return state_.newItems.count(item.id()) > 0;
}

bool DressupStore::hasNews() const
{
    return !state_.newItems.empty() || !state_.unopened.empty();
}

bool DressupStore::canExchange(const DressupItem& item) const
{
    if (unlockedWithoutShards(item))
        return false;
    return state_.shards >= DressupRules::shardCost(item.rarity());
}

void DressupStore::equip(const DressupItem& item)
{
    if (!owns(item))
        return;
    const DressupLook before = look();
    if (item.kind == DressupItem::Kind::hair)
        state_.hair = item.hairColor;
    else
        state_.shoe = item.shoeColor;
    state_.newItems.erase(item.id());
    changed();
    if (look() != before)
        hub_.postDressupLookChanged();
}

void DressupStore::markSeen(const DressupItem& item)
{
    if (state_.newItems.erase(item.id()))
        changed();
}

void DressupStore::grant(DressupBox box)
{
    if (!boxesEnabled_)
        return;
    state_.unopened.push_back(box);
    changed();
}

std::optional<DressupOpenResult> DressupStore::openNext()
{
    if (state_.unopened.empty())
        return std::nullopt;
    const double rarityRoll = random_->roll();
    const double pickRoll = random_->roll();
    return openNext(rarityRoll, pickRoll);
}

std::optional<DressupOpenResult> DressupStore::openNext(double rarityRoll, double pickRoll)
{
    if (state_.unopened.empty())
        return std::nullopt;
    const DressupBox box = state_.unopened.front();
    state_.unopened.erase(state_.unopened.begin());
    const DressupItem item = DressupRules::open(box, rarityRoll, pickRoll);
    DressupOpenResult result;
    if (owns(item)) {
        const int shards = DressupRules::duplicateShards(item.rarity());
        state_.shards = saturatingAdd(state_.shards, std::int64_t{shards});
        result = DressupOpenResult::shards(item, shards);
    } else {
        state_.owned.insert(item.id());
        state_.newItems.insert(item.id());
        result = DressupOpenResult::newItem(item);
    }
    lastOpened_ = result;
    emit lastOpenedChanged();
    changed();
    return result;
}

bool DressupStore::exchange(const DressupItem& item)
{
    if (!canExchange(item))
        return false;
    state_.shards = saturatingAdd(state_.shards, -std::int64_t{DressupRules::shardCost(item.rarity())});
    state_.owned.insert(item.id());
    state_.newItems.insert(item.id());
    changed();
    return true;
}

void DressupStore::tick(double maximumGap, std::optional<double> at, std::optional<double> idleSeconds,
                        std::optional<std::uint64_t> bytes)
{
    if (!boxesEnabled_)
        return;
    const double now = at ? *at : clock_->now();
    bool dirty = false;
    const size_t boxesBefore = state_.unopened.size();

    const QString today = dayKey_ ? dayKey_(now) : GrowthStore::dayKey(now, clock_->timeZone());
    if (state_.day != today) {
        state_.day = today;
        state_.activeSecondsToday = 0;
        state_.workBoxesToday = 0;
        state_.bytesToday = 0;
        state_.surfBoxToday = false;
        dirty = true;
    }

    const double idle = idleSeconds ? *idleSeconds
                                    : (sensors_.secondsSinceInput ? sensors_.secondsSinceInput() : 0.0);
    if (lastTick_) {
        const double gap = now - *lastTick_;
        if (std::isfinite(gap) && gap > 0 && gap <= maximumGap && idle < DressupRules::idleLimit) {
            state_.activeSecondsToday += gap;
            const std::int64_t target = DressupRules::workBoxes(state_.activeSecondsToday);
            if (state_.workBoxesToday < target) {
                for (std::int64_t i = state_.workBoxesToday; i < target; ++i)
                    state_.unopened.push_back(DressupBox::work);
                state_.workBoxesToday = target;
            }
            dirty = true;
        }
    }

    const std::optional<std::uint64_t> reading =
        bytes ? bytes : (sensors_.receivedBytes ? sensors_.receivedBytes() : std::nullopt);
    if (reading) {
        if (state_.lastBytes) {
            const std::uint64_t delta = DressupRules::byteDelta(*state_.lastBytes, *reading);
            if (delta < largestByteDelta)
                state_.bytesToday = saturatingAdd(state_.bytesToday, delta);
        }
        state_.lastBytes = std::min(*reading, static_cast<std::uint64_t>(DressupState::maxExactInteger));
        if (!state_.surfBoxToday && state_.bytesToday >= DressupRules::surfBytesPerDay) {
            state_.surfBoxToday = true;
            state_.unopened.push_back(DressupBox::surf);
        }
        dirty = true;
    }

    if (std::isfinite(now))
        lastTick_ = now;
    if (dirty) {
        // Counters at most once a minute; a box earned is written at once.
        persist(state_.unopened.size() != boxesBefore ? Write::now : Write::later);
        emit stateChanged();
    }
}

void DressupStore::changed()
{
    persist(Write::now);
    emit stateChanged();
}

void DressupStore::persist(Write when)
{
    if (when == Write::later) {
        // Encoded when the defaults write or read it (about once a minute), not on every
        // tick; a state that cannot be encoded leaves the previous stored value.
        defaults_.setValueLazily(storageKey(), [this] {
            const auto encoded = state_.encode();
            return encoded ? QVariant(*encoded) : QVariant();
        });
        return;
    }
    const auto encoded = state_.encode();
    if (!encoded)
        return;  // the previous stored value stays
    defaults_.setValue(storageKey(), *encoded);
}

DressupStore::~DressupStore()
{
    if (const auto encoded = state_.encode())
        defaults_.setValueLater(storageKey(), *encoded);
}

}  // namespace pellwick

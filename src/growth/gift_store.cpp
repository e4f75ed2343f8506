// The first companion's surprise gifts, driven by each monitor sample and kept in the user
// defaults; for her window, the outfit store and the settings pages.
#include "growth/gift_store.h"

#include "growth/dressup_sensors.h"
#include "growth/growth_store.h"
#include "growth/item_id.h"
#include "growth/state_change.h"
#include "growth/stored_value.h"
#include "growth/vessa_gift_talk.h"
#include "platform/clock.h"
#include "platform/key_value_store.h"
#include "platform/random.h"
#include "platform/resource_bundle.h"

#include <QDate>

#include <cmath>

namespace pellwick {

GiftStore::GiftStore(KeyValueStore& defaults, Clock& clock, Random& random, HasArt hasArt, LevelProvider level,
                     IdleProvider secondsSinceInput, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      clock_(clock),
      random_(random),
      hasArt_(std::move(hasArt)),
      level_(std::move(level)),
      secondsSinceInput_(std::move(secondsSinceInput))
{
    const QVariant stored = defaults_.value(storageKey());
    if (stored.isValid()) {
        std::optional<GiftState> loaded;
        if (stored.typeId() == QMetaType::QByteArray)
            loaded = GiftState::decode(stored.toByteArray());
        if (loaded)
            state_ = std::move(*loaded);
        else
            StoredValue::keepUnreadable(defaults_, storageKey(), stored);
    }
    migrateLegacyOutfits();
}

GiftStore& GiftStore::shared()
{
    static GiftStore* store = new GiftStore(
        standardDefaults(), SystemClock::shared(), SystemRandom::shared(),
        [](PetOutfit outfit) {
            return FolderResourceBundle::shared().contains(
                PetOutfits::spriteResource(outfit, MuseCharacter::blonde, 0), QStringLiteral("png"));
        },
        [] { return GrowthStore::shared().progress(MuseCharacter::blonde).level; },
        [] { return DressupSensors::secondsSinceInput(GiftRules::breakSeconds); });
    return *store;
}

template <typename F>
auto GiftStore::publishing(F&& operation)
{
    return publishingChanges(state_, std::forward<F>(operation), [this] { emit stateChanged(); });
}

int GiftStore::level() const
{
    return level_ ? level_() : 1;
}

QString GiftStore::dayKey(double seconds) const
{
    return GrowthStore::dayKey(seconds, clock_.timeZone());
}

std::optional<QDate> GiftStore::date(const QString& dayKey) const
{
    for (const auto& [key, parsed] : dates_) {
        if (key == dayKey)
            return parsed;
    }
    const QDate d = QDate::fromString(dayKey, QStringLiteral("yyyy-MM-dd"));
    const std::optional<QDate> parsed = d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    dates_[1] = std::move(dates_[0]);
    dates_[0] = {dayKey, parsed};
    return parsed;
}

GiftItem GiftStore::item(const QString& id)
{
    const auto parsed = ItemIds::parse(id);
    if (!parsed)
        return GiftItem::affection();
    struct Visitor {
        GiftItem operator()(PetOutfit o) const { return GiftItem::outfit(o); }
        GiftItem operator()(HairColor c) const { return GiftItem::hair(c); }
        GiftItem operator()(ShoeColor c) const { return GiftItem::shoe(c); }
    };
    return std::visit(Visitor{}, *parsed);
}

void GiftStore::tick(double maximumGap, std::optional<double> now, std::optional<double> idleSeconds, double bonus)
{
    const double at = now.value_or(clock_.now());
    if (!std::isfinite(at))
        return;  // no time at all: counting from it would poison every later gap
    publishing([&] {
        bool changed = false;
        const QString today = dayKey(at);
        if (state_.firstDay.isEmpty()) {
            state_.firstDay = today;
            changed = true;
        }
        if (!state_.legacyMigrated) {
            migrateLegacyOutfits();
            changed = true;
        }
        const int lvl = level();
        const std::int64_t days = daysTogetherOn(today);

        if (const auto tier = GiftRules::anniversary(days); tier && !state_.anniversaries.count(days)) {
            state_.anniversaries.insert(days);
            give(*tier, random_.roll(), days, at);
            changed = true;
        }

        auto stop = [&] {
            lastTick_ = at;
            if (changed)
                persist();
        };
        if (!lastTick_)
            return stop();
        const double gap = at - *lastTick_;
        if (!(gap > 0 && gap <= maximumGap))
            return stop();

        const double idle = idleSeconds ? *idleSeconds : (secondsSinceInput_ ? secondsSinceInput_() : 0.0);
        if (idle >= GiftRules::breakSeconds) {
            if (state_.sessionSeconds > 0) {
                state_.sessionSeconds = 0;
                state_.nextCheckAt = GiftRules::sessionSeconds;
                changed = true;
            }
            return stop();
        }

        state_.sessionSeconds += gap;

        if (state_.hintDay != today && state_.sessionSeconds >= 2700 && random_.roll() < 0.5) {
            state_.hintDay = today;
            const QStringList& lines = VessaGiftTalk::hints();
            const auto index = static_cast<qsizetype>(std::floor(5.0 * clampedRoll(random_.roll()))) % lines.size();
            hint_ = lines.at(index);
            emit hintChanged();
        }

        if (state_.sessionSeconds >= state_.nextCheckAt) {
            state_.nextCheckAt = state_.sessionSeconds + GiftRules::checkSeconds;
            const bool gapPassed =
                !state_.lastGift || at - *state_.lastGift >= GiftRules::minimumGap(days, lvl);
            if (state_.lastGiftDay != today && gapPassed && random_.roll() < GiftRules::baseChance + bonus) {
                const GiftTier tier = GiftRules::tier(random_.roll(), days, state_.giftsSinceEpic, lvl);
                give(tier, random_.roll(), std::nullopt, at);
                changed = true;
            }
        }

        lastTick_ = at;
        // A gift given is written at once; the time together alone at most once a minute.
        if (changed)
            persist();
        else
            persistLater();
    });
}

void GiftStore::give(GiftTier tier, double roll, std::optional<std::int64_t> anniversary, double now)
{
    std::set<QString> taken = state_.owned;
    for (const PendingGift& gift : state_.pending)
        taken.insert(gift.itemID);
    const auto [item, found] = GiftRules::pick(
        tier, [&](const GiftItem& candidate) { return taken.count(candidate.id()) > 0; },
        GiftRules::catalog(hasArt_), roll);
    state_.pending.push_back(PendingGift{item.id(), found, anniversary});
    if (found >= GiftTier::epic)
        state_.giftsSinceEpic = 0;
    else
        state_.giftsSinceEpic = StoredValue::saturatingAdd(state_.giftsSinceEpic, 1);
    if (!anniversary) {
        state_.lastGift = now;
        state_.lastGiftDay = dayKey(now);
    }
    ++announcement_;
    emit announcementChanged(announcement_);
}

std::optional<OpenedGift> GiftStore::open()
{
    if (state_.pending.empty())
        return std::nullopt;
    return publishing([&] {
        const PendingGift gift = state_.pending.front();
        state_.pending.erase(state_.pending.begin());
        const GiftItem opened = item(gift.itemID);
        if (!opened.isAffection()) {
            state_.owned.insert(gift.itemID);
            state_.newItems.insert(gift.itemID);
        }
        persist();
        return std::optional<OpenedGift>(OpenedGift{opened, gift.tier, gift.anniversary});
    });
}

void GiftStore::clearHint()
{
    hint_.reset();
    emit hintChanged();
}

bool GiftStore::owns(const GiftItem& item) const
{
    return state_.owned.count(item.id()) > 0;
}

bool GiftStore::isNew(const GiftItem& item) const
{
    return state_.newItems.count(item.id()) > 0;
}

void GiftStore::markSeen(const GiftItem& item)
{
    publishing([&] {
        if (state_.newItems.erase(item.id()) > 0)
            persist();
    });
}

std::int64_t GiftStore::rarePicksLeft() const
{
    // A negative count from disk must not make picks out of nothing.
    const std::int64_t used = std::max<std::int64_t>(state_.rarePicksUsed, 0);
    return std::max<std::int64_t>(0, GiftRules::rarePicks(level()) - used);
}

bool GiftStore::pickRare(const GiftItem& item)
{
    if (rarePicksLeft() <= 0)
        return false;
    const QString id = item.id();
    if (state_.owned.count(id))
        return false;
    const GiftCatalog catalog = GiftRules::catalog(hasArt_);
    const auto rare = catalog.find(GiftTier::rare);
    if (rare == catalog.end() || std::find(rare->second.begin(), rare->second.end(), item) == rare->second.end())
        return false;
    publishing([&] {
        state_.rarePicksUsed = StoredValue::saturatingAdd(state_.rarePicksUsed, 1);
        state_.owned.insert(id);
        state_.newItems.insert(id);
        persist();
    });
    return true;
}

std::vector<std::pair<GiftItem, GiftTier>> GiftStore::collection() const
{
    std::vector<std::pair<GiftItem, GiftTier>> out;
    const GiftCatalog catalog = GiftRules::catalog(hasArt_);
    for (GiftTier tier : {GiftTier::rare, GiftTier::epic, GiftTier::fine, GiftTier::common}) {
        const auto it = catalog.find(tier);
        if (it == catalog.end())
            continue;
        for (const GiftItem& gift : it->second)
            if (std::holds_alternative<PetOutfit>(gift.value))
                out.emplace_back(gift, tier);
    }
    return out;
}

std::int64_t GiftStore::daysTogether(std::optional<double> now) const
{
    return daysTogetherOn(dayKey(now.value_or(clock_.now())));
}

std::int64_t GiftStore::daysTogetherOn(const QString& todayKey) const
{
    const auto first = date(state_.firstDay);
    const auto today = date(todayKey);
    if (!first || !today)
        return 1;
    return std::max<std::int64_t>(1, StoredValue::saturatingAdd(first->daysTo(*today), 1));
}

void GiftStore::migrateLegacyOutfits()
{
    if (state_.legacyMigrated)
        return;
    publishing([&] {
        const int lvl = level();
        for (PetOutfit outfit : PetOutfits::allCases()) {
            const auto legacy = PetOutfits::legacyLevel(outfit);
            if (legacy && *legacy <= lvl)
                state_.owned.insert(ItemIds::outfit(outfit));
        }
        state_.legacyMigrated = true;
        persist();
    });
}

void GiftStore::persist()
{
    defaults_.setValue(storageKey(), state_.encode());
}

void GiftStore::persistLater()
{
    // Encoded when the defaults write or read it (about once a minute), not on every tick.
    defaults_.setValueLazily(storageKey(), [this] { return QVariant(state_.encode()); });
}

GiftStore::~GiftStore()
{
    defaults_.setValueLater(storageKey(), state_.encode());
}

}  // namespace pellwick

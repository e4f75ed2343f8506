// The companion's progression on every tick, pat and panel opening, kept in the user defaults;
// for her window, the tray, the settings pages and the monitor's hand-off.
#include "growth/growth_store.h"

#include "growth/event_hub.h"
#include "growth/state_change.h"
#include "growth/stored_value.h"
#include "platform/clock.h"
#include "platform/key_value_store.h"

#include <cmath>

namespace pellwick {

namespace {

QString padded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

}  // namespace

QString GrowthStore::dayKey(double seconds, const QTimeZone& zone, int daysBefore)
{
    const QDate date = localDate(seconds, zone);
    QDate shifted = date.addDays(-static_cast<qint64>(daysBefore));
    if (!shifted.isValid())
        shifted = date;
    if (!shifted.isValid())
        return QStringLiteral("0000-00-00");
    int year = 0, month = 0, day = 0;
    shifted.getDate(&year, &month, &day);
    if (year >= 0 && year <= 9999) {
        // Asked on every tick: digits written directly, without the formatting machinery.
        const char key[] = {char('0' + year / 1000),      char('0' + year / 100 % 10), char('0' + year / 10 % 10),
                            char('0' + year % 10),        '-',
                            char('0' + month / 10),       char('0' + month % 10),      '-',
                            char('0' + day / 10),         char('0' + day % 10)};
        return QString::fromLatin1(key, sizeof key);
    }
    return padded(year, 4) + QLatin1Char('-') + padded(month, 2) + QLatin1Char('-') + padded(day, 2);
}

QString GrowthStore::weekKey(double seconds, const QTimeZone& zone)
{
    const QDate date = localDate(seconds, zone);
    int yearForWeek = 0;
    const int week = date.isValid() ? date.weekNumber(&yearForWeek) : 0;
    return padded(yearForWeek, 4) + QStringLiteral("-W") + padded(week, 2);
}

GrowthStore::GrowthStore(KeyValueStore& defaults, Clock& clock, EventHub* hub, QObject* parent)
    : QObject(parent), defaults_(defaults), clock_(clock), hub_(hub ? *hub : EventHub::shared())
{
    const QVariant stored = defaults_.value(storageKey());
    if (!stored.isValid())
        return;
    std::optional<GrowthState> loaded;
    if (stored.typeId() == QMetaType::QByteArray)
        loaded = GrowthState::decode(stored.toByteArray());
    if (loaded)
        state_ = std::move(*loaded);
    else
        StoredValue::keepUnreadable(defaults_, storageKey(), stored);
}

GrowthStore& GrowthStore::shared()
{
    static GrowthStore* store = new GrowthStore(standardDefaults(), SystemClock::shared());
    return *store;
}

template <typename F>
auto GrowthStore::publishing(F&& operation)
{
    return publishingChanges(state_, std::forward<F>(operation), [this] { emit stateChanged(); });
}

bool GrowthStore::rollDay(double now)
{
    const QTimeZone zone = clock_.timeZone();
    const QString today = dayKey(now, zone);
    // A stored day after today means the clock went back: keep that day until it passes.
    if (state_.day == today || state_.day > today)
        return false;
    state_.day = today;
    state_.companionSeconds = 0;
    state_.timeXPToday = 0;
    state_.completedMissions.clear();
    state_.sawHeatToday = false;
    const QString week = weekKey(now, zone);
    if (week != state_.week) {
        state_.week = week;
        state_.weeklyCounts.clear();
        state_.weeklyDone.clear();
    }
    return true;
}

void GrowthStore::award(std::int64_t amount, MuseCharacter character)
{
    const std::int64_t before = state_.xp(character);
    const std::int64_t after = StoredValue::saturatingAdd(before, amount);
    const int oldLevel = GrowthRules::progress(before).level;
    state_.xpByCharacter[MuseCharacters::rawValue(character)] = after;
    const int newLevel = GrowthRules::progress(after).level;
    if (newLevel > oldLevel) {
        levelUp_ = GrowthLevelUp{character, newLevel};
        emit levelUpChanged();
    }
}

bool GrowthStore::complete(GrowthMission mission, MuseCharacter character)
{
    if (!state_.completedMissions.insert(mission).second)
        return false;
    award(GrowthMissions::xp(mission), character);
    const auto weekly = WeeklyMissions::matching(mission);
    if (!weekly || state_.weeklyDone.count(*weekly))
        return true;
    std::int64_t& count = state_.weeklyCounts[WeeklyMissions::rawValue(*weekly)];
    count = StoredValue::saturatingAdd(count, 1);
    if (count < WeeklyMissions::target(*weekly))
        return true;
    state_.weeklyDone.insert(*weekly);
    award(WeeklyMissions::xp(*weekly), character);
    weeklyFinished_ = *weekly;
    emit weeklyFinishedChanged();
    if (state_.weeklyDone.size() == WeeklyMissions::allCases().size())
        post(EventHub::weeklyReward());
    return true;
}

void GrowthStore::tick(ThermalMood mood, MuseCharacter character, double maximumGap, std::optional<double> now)
{
    const double at = now.value_or(clock_.now());
    if (!std::isfinite(at))
        return;  // a moment that is no time at all would poison the gap of every later tick
    publishing([&] {
        bool changed = rollDay(at);
        bool counted = false;

        if (lastTick_) {
            const double gap = at - *lastTick_;
            if (gap > 0 && gap <= maximumGap) {
                state_.companionSeconds += gap;
                counted = true;
                const std::int64_t minutes = StoredValue::truncated(state_.companionSeconds / 60.0);
                const std::int64_t capped =
                    std::min<std::int64_t>(minutes * GrowthRules::xpPerMinute, GrowthRules::dailyTimeXPCap);
                if (state_.timeXPToday < capped) {
                    const std::int64_t previous = state_.timeXPToday;
                    state_.timeXPToday = capped;
                    award(StoredValue::saturatingSubtract(capped, previous), character);
                    changed = true;
                }
                if (state_.companionSeconds >= GrowthRules::companionMissionSeconds &&
                    complete(GrowthMission::companionTime, character)) {
                    changed = true;
                    if (state_.lastStreakDay != state_.day) {
                        const QString yesterday = dayKey(at, clock_.timeZone(), 1);
                        const std::int64_t streak =
                            state_.lastStreakDay == yesterday ? StoredValue::saturatingAdd(state_.streakDays, 1) : 1;
                        state_.streakDays = streak;
                        state_.lastStreakDay = state_.day;
                        const std::int64_t bonus = GrowthRules::streakBonus(streak);
                        if (bonus > 0)
                            award(bonus, character);
                        if (streak > 0 && streak % 7 == 0)
                            post(EventHub::streakReward());
                    }
                }
            }
        }

        switch (mood) {
        case ThermalMood::hot:
        case ThermalMood::overload:
            if (!state_.sawHeatToday) {
                state_.sawHeatToday = true;
                changed = true;
            }
            break;
        case ThermalMood::cool:
            if (state_.sawHeatToday && complete(GrowthMission::coolDown, character)) {
                post(EventHub::coolDownReward());
                changed = true;
            }
            break;
        case ThermalMood::warm:
            break;
        }

        lastTick_ = at;
        // Time together is written at most once a minute, with every periodic write and at
        // every end: a crash costs at most the time since the last write, not the day's.
        if (changed || counted)
            persistLater();
    });
}

void GrowthStore::recordDashboardOpened(MuseCharacter character, std::optional<double> now)
{
    const double at = now.value_or(clock_.now());
    publishing([&] {
        const bool rolled = rollDay(at);
        const bool done = complete(GrowthMission::reviewProcesses, character);
        if (rolled || done)
            persist();
    });
}

bool GrowthStore::recordPat(MuseCharacter character, std::optional<double> now)
{
    const double at = now.value_or(clock_.now());
    return publishing([&] {
        const bool rolled = rollDay(at);
        const bool done = complete(GrowthMission::pat, character);
        if (rolled || done)
            persist();
        return done;
    });
}

void GrowthStore::clearLevelUp()
{
    levelUp_.reset();
    emit levelUpChanged();
}

void GrowthStore::clearWeeklyFinished()
{
    weeklyFinished_.reset();
    emit weeklyFinishedChanged();
}

GrowthProgress GrowthStore::progress(MuseCharacter character) const
{
    return GrowthRules::progress(state_.xp(character));
}

void GrowthStore::persist()
{
    defaults_.setValue(storageKey(), state_.encode());
}

void GrowthStore::persistLater()
{
    // Encoded when the defaults write or read it (about once a minute), not on every tick.
    defaults_.setValueLazily(storageKey(), [this] { return QVariant(state_.encode()); });
}

GrowthStore::~GrowthStore()
{
    defaults_.setValueLater(storageKey(), state_.encode());
}

void GrowthStore::post(const QString& reward)
{
    hub_.postDressupGrowthReward(reward);
}

}  // namespace pellwick

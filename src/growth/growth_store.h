// The companion's progression: applies the growth rules on every monitor tick and on the
// user's pats and CPU-panel openings, announces level rises and finished weekly goals,
// tells the wardrobe about streak, cool-down and weekly rewards, and keeps its state in
// the user defaults.
#pragma once

#include "core/muse_character.h"
#include "core/thermal_mood.h"
#include "growth/growth_rules.h"
#include "growth/growth_state.h"

#include <QObject>
#include <QTimeZone>

#include <optional>

namespace pellwick {

class Clock;
class EventHub;
class KeyValueStore;

class GrowthStore : public QObject {
    Q_OBJECT
public:
    static QString storageKey() { return QStringLiteral("companionGrowth_v1"); }

    // Loads the state; an unreadable stored value is copied to a side key and the
    // defaults are used. `hub` defaults to the program's event hub.
    GrowthStore(KeyValueStore& defaults, Clock& clock, EventHub* hub = nullptr, QObject* parent = nullptr);
    // Hands the defaults its counters as they stand, so the defaults need not ask it later.
    ~GrowthStore() override;

    static GrowthStore& shared();

    const GrowthState& state() const { return state_; }
    const std::optional<GrowthLevelUp>& levelUp() const { return levelUp_; }
    std::optional<WeeklyMission> weeklyFinished() const { return weeklyFinished_; }

    // One monitor sample. `now` is seconds since the Unix epoch (the clock's time when absent).
    void tick(ThermalMood mood, MuseCharacter character, double maximumGap, std::optional<double> now = std::nullopt);
    void recordDashboardOpened(MuseCharacter character, std::optional<double> now = std::nullopt);
    // True only when this pat completed today's pat mission.
    bool recordPat(MuseCharacter character, std::optional<double> now = std::nullopt);
    void clearLevelUp();
    void clearWeeklyFinished();

    GrowthProgress progress(MuseCharacter character) const;

    // The program's day key: the local Gregorian date "yyyy-MM-dd" of a moment shifted
    // back by whole calendar days.
    static QString dayKey(double seconds, const QTimeZone& zone, int daysBefore = 0);
    // ISO-8601 week "yyyy-Www" of a moment's local date.
    static QString weekKey(double seconds, const QTimeZone& zone);

signals:
    void stateChanged();
    void levelUpChanged();
    void weeklyFinishedChanged();

private:
    bool rollDay(double now);
    void award(std::int64_t amount, MuseCharacter character);
    bool complete(GrowthMission mission, MuseCharacter character);
    void persist();
    void persistLater();  // for the counters of a tick
    void post(const QString& reward);
    // Runs an operation and tells observers when it changed the state.
    template <typename F>
    auto publishing(F&& operation);

    KeyValueStore& defaults_;
    Clock& clock_;
    EventHub& hub_;
    GrowthState state_;
    std::optional<GrowthLevelUp> levelUp_;
    std::optional<WeeklyMission> weeklyFinished_;
    std::optional<double> lastTick_;
};

}  // namespace pellwick

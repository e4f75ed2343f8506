// What the first companion says: the store of the line in her speech bubble with its timed
// clearing and the three remarks rationed by time (the daily greeting, the worry about heat,
// the cheer after long focus), and VessaTalk, her book of lines widened as she grows.
#pragma once

#include "growth/growth_rules.h"
#include "growth/pet_outfit.h"
#include "platform/scheduler.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace pellwick {

class Clock;
class KeyValueStore;
class Random;

namespace VessaTalk {

inline constexpr std::array<int, 6> anniversaryDays = {7, 30, 50, 100, 200, 365};

// Each renders the chosen line in the interface language of the moment; a random choice
// draws one roll from `random`.
QString startled(Random& random);
QString relieved(Random& random);
QString shower(Random& random);
QString catStretch(Random& random);
QString curious(Random& random);
QString coolDownThanks();
QString tooHotToMove();
QString worry();
QString focusCheer();
QString greeting(int hour);
// weekday: 1 Sunday, 2 Monday, ... 7 Saturday.
std::optional<QString> weekdayGreeting(int weekday, int hour);
QString anniversary(int days);
QString newMonth(int month);
QString streak(qint64 days, int level = 1);
QString weeklyDone(WeeklyMission mission);
QString pat(int level, int count, int hour = 12);
QStringList cheerLines(int level);
std::optional<QString> cheer(int level, Random& random);
std::optional<QString> rareLine(PetOutfit outfit, Random& random);

// Calendar weekday as numbered above, from Qt's 1 Monday ... 7 Sunday.
int weekdayNumber(int qtDayOfWeek);

}  // namespace VessaTalk

class PetChatter : public QObject {
    Q_OBJECT
public:
    static constexpr double defaultSeconds = 6;
    static constexpr double worryCooldown = 900;
    static constexpr double focusSeconds = 7200;

    static const QString firstMetDayKey;     // "vessaFirstMetDay_v1"
    static const QString greetingDayKey;     // "vessaGreetingDay_v1"
    static const QString greetingMonthKey;   // "vessaGreetingMonth_v1"
    static const QString focusCheerDayKey;   // "vessaFocusCheerDay_v1"

    PetChatter(KeyValueStore& defaults, Scheduler& scheduler, Clock& clock, Random& random, QObject* parent = nullptr);
    ~PetChatter() override;
    static PetChatter& shared();

    const std::optional<QString>& line() const { return line_; }
    Random& random() const { return random_; }

    // Shows `text` now and clears it after `seconds`, unless another line replaced it.
    void say(const QString& text, double seconds = defaultSeconds);
    // Cancels the pending clearing and empties the bubble.
    void clear();

    // Times are seconds since the Unix epoch; the calendar is the clock's time zone.
    int daysTogether(double now);
    bool greetIfNeeded(int level, double now);
    bool worryIfNeeded(int level, double now);
    bool cheerFocusIfNeeded(int level, double companionSeconds, double now);

signals:
    void lineChanged(const std::optional<QString>& line);

private:
    QString greetingLine(int level, double now, int days);
    void setLine(std::optional<QString> line);

    KeyValueStore& defaults_;
    Scheduler& scheduler_;
    Clock& clock_;
    Random& random_;
    std::optional<QString> line_;
    std::optional<TaskId> clearTask_;
    std::optional<double> lastWorry_;
};

}  // namespace pellwick

// The companion's wardrobe: owned and worn hair colours and shoes, items not yet seen, and
// the reward-box economy (boxes, shards, daily counters). The economy is complete but runs
// only in a store created with boxesEnabled; the program's shared store has it off.
#pragma once

#include "growth/dressup_item.h"
#include "growth/dressup_look.h"
#include "growth/dressup_state.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace pellwick {

class Clock;
class Random;
class EventHub;
class KeyValueStore;

class DressupStore : public QObject {
    Q_OBJECT
public:
    static const QString& storageKey();  // "dressup_v1"

    using LevelProvider = std::function<int()>;                      // the growth level unlocking items
    using GiftedProvider = std::function<bool(const DressupItem&)>;  // received as a gift
    using DayKeyProvider = std::function<QString(double now)>;       // the program's day key

    struct Sensors {
        std::function<double()> secondsSinceInput;
        std::function<std::optional<std::uint64_t>()> receivedBytes;
    };

    // Reads the stored state (fresh when absent or unreadable; an unreadable value is first
    // kept under a side key, "dressup_v1.unreadable"). Missing providers answer level 0 and
    // "not gifted".
    DressupStore(KeyValueStore& defaults, bool boxesEnabled, LevelProvider level, GiftedProvider gifted,
                 EventHub& hub, QObject* parent = nullptr);
    // Hands the defaults its counters as they stand, so the defaults need not ask it later.
    ~DressupStore() override;

    // The program's store: standard defaults, boxes off, the growth level of the first
    // companion and the gift store's answers.
    static DressupStore& shared();

    // The growth store's day key in the clock's time zone unless set.
    void setDayKeyProvider(DayKeyProvider dayKey);
    void setSensors(Sensors sensors);
    // The time of a tick given no time and the time zone of its day; the system clock by default.
    void setClock(Clock& clock);
    void setRandom(Random& random);  // the rolls of openNext(); the system's by default

    const DressupState& state() const { return state_; }
    const std::optional<DressupOpenResult>& lastOpened() const { return lastOpened_; }
    bool boxesEnabled() const { return boxesEnabled_; }
    DressupLook look() const { return DressupLook(state_.hair, state_.shoe); }

    bool owns(const DressupItem& item) const;
    bool isNew(const DressupItem& item) const;
    bool canExchange(const DressupItem& item) const;
    bool hasNews() const;

    void equip(const DressupItem& item);
    void markSeen(const DressupItem& item);
    void grant(DressupBox box);
    // Opens the oldest box with a rarity roll and a pick roll drawn in that order (none
    // when there is no box).
    std::optional<DressupOpenResult> openNext();
    std::optional<DressupOpenResult> openNext(double rarityRoll, double pickRoll);
    bool exchange(const DressupItem& item);

    // Once per monitor sample. now: seconds since the epoch (the clock's time when absent).
    // Without idleSeconds or bytes
    // the machine is read (only with boxes enabled; otherwise nothing at all happens).
    void tick(double maximumGap, std::optional<double> now = std::nullopt,
              std::optional<double> idleSeconds = std::nullopt, std::optional<std::uint64_t> bytes = std::nullopt);

signals:
    void stateChanged();
    void lastOpenedChanged();

private:
    void onGrowthReward(const QString& object);
    enum class Write { now, later };
    void persist(Write when);
    void changed();
    bool unlockedWithoutShards(const DressupItem& item) const;

    DressupState state_;
    std::optional<DressupOpenResult> lastOpened_;
    KeyValueStore& defaults_;
    LevelProvider level_;
    GiftedProvider gifted_;
    DayKeyProvider dayKey_;
    Sensors sensors_;
    EventHub& hub_;
    Clock* clock_;
    Random* random_;
    const bool boxesEnabled_;
    std::optional<double> lastTick_;
};

}  // namespace pellwick

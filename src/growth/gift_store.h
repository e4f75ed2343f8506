// The first companion's surprise gifts: the session clock that decides when a timed gift
// may come, anniversary gifts, gifts waiting to be opened, the items received and the rare
// picks spent. Driven once per monitor sample; state kept in the user defaults.
#pragma once

#include "growth/gift_rules.h"
#include "growth/gift_state.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pellwick {

class Clock;
class KeyValueStore;
class Random;

struct OpenedGift {
    GiftItem item;
    GiftTier tier = GiftTier::common;
    std::optional<std::int64_t> anniversary;

    bool operator==(const OpenedGift&) const = default;
};

class GiftStore : public QObject {
    Q_OBJECT
public:
    static QString storageKey() { return QStringLiteral("vessaGifts_v1"); }
    static QString unreadableKey() { return QStringLiteral("vessaGifts_v1.unreadable"); }

    using HasArt = std::function<bool(PetOutfit)>;
    using LevelProvider = std::function<int()>;
    using IdleProvider = std::function<double()>;  // seconds since the last input

    // Reads the stored state (defaults when absent or unreadable; an unreadable value is
    // first copied to a side key), then hands over outfits earned under former rewards.
    GiftStore(KeyValueStore& defaults, Clock& clock, Random& random, HasArt hasArt, LevelProvider level,
              IdleProvider secondsSinceInput, QObject* parent = nullptr);
    // Hands the defaults its counters as they stand, so the defaults need not ask it later.
    ~GiftStore() override;

    // The program's store: standard defaults, the bundle's outfit sheets, the first
    // companion's growth level and the session's idle time.
    static GiftStore& shared();

    const GiftState& state() const { return state_; }
    int announcement() const { return announcement_; }
    const std::optional<QString>& hint() const { return hint_; }

    // One monitor sample; `now` in seconds since the Unix epoch (the clock's when absent),
    // idle seconds measured when absent, `bonus` added to the base chance of a timed gift.
    void tick(double maximumGap, std::optional<double> now = std::nullopt,
              std::optional<double> idleSeconds = std::nullopt, double bonus = 0);

    std::optional<OpenedGift> open();
    void clearHint();
    bool owns(const GiftItem& item) const;
    bool isNew(const GiftItem& item) const;
    void markSeen(const GiftItem& item);
    bool hasPending() const { return !state_.pending.empty(); }
    std::int64_t rarePicksLeft() const;
    bool pickRare(const GiftItem& item);
    // Every giftable outfit, rare first, with its tier, received or not.
    std::vector<std::pair<GiftItem, GiftTier>> collection() const;
    std::int64_t daysTogether(std::optional<double> now = std::nullopt) const;
    void migrateLegacyOutfits();

    // Any text to a gift; anything that names no item is the heart.
    static GiftItem item(const QString& id);

signals:
    void stateChanged();
    void announcementChanged(int announcement);
    void hintChanged();

private:
    int level() const;
    void give(GiftTier tier, double roll, std::optional<std::int64_t> anniversary, double now);
    void persist();
    void persistLater();  // for the counters of a tick
    QString dayKey(double seconds) const;
    // The date of a day key; the first day and today are asked on every tick, so the last
    // two answers are kept.
    std::optional<QDate> date(const QString& dayKey) const;
    std::int64_t daysTogetherOn(const QString& today) const;
    template <typename F>
    auto publishing(F&& operation);

    KeyValueStore& defaults_;
    Clock& clock_;
    Random& random_;
    HasArt hasArt_;
    LevelProvider level_;
    IdleProvider secondsSinceInput_;
    GiftState state_;
    int announcement_ = 0;
    std::optional<QString> hint_;
    std::optional<double> lastTick_;
    mutable std::array<std::pair<QString, std::optional<QDate>>, 2> dates_;
};

}  // namespace pellwick

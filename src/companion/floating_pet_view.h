// The floating companion's root view: decides what she shows (picture, prop, bubble line,
// CPU badge, gift button), what a click does, what her right-click menu offers, and how the
// first companion reacts to the stores: behaviour events, pats, motions on request, the daily
// greeting, gifts, missions, weekly goals, worry and the focus cheer.
#pragma once

#include "art/pet_motion_player.h"
#include "art/pet_pose.h"
#include "art/pet_prop_store.h"
#include "core/muse_character.h"
#include "core/thermal_mood.h"
#include "companion/pet_behavior_rules.h"
#include "growth/growth_rules.h"
#include "growth/pet_outfit.h"
#include "platform/scheduler.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <vector>

class QMenu;

namespace pellwick {

class AppSettings;
class Clock;
class CompactPetContent;
class FloatingPetPresentation;
class GiftStore;
class GrowthStore;
class KeyValueStore;
class PetBehavior;
class PetChatter;
class Random;

// Timing of the mood announcements in the bubble.
namespace PetBubbleRules {
inline constexpr double settleSeconds = 2;
inline constexpr double minimumGap = 45;
double visibleSeconds(ThermalMood mood);  // 8 for overload, 5 otherwise
// Times are seconds; overload may always be announced.
bool shouldAnnounce(ThermalMood mood, double lastSpoken, double now);
}  // namespace PetBubbleRules

// Everything the view reads and drives, so tests can hand it their own.
struct FloatingPetServices {
    AppSettings* settings = nullptr;
    KeyValueStore* defaults = nullptr;
    GrowthStore* growth = nullptr;
    PetChatter* chatter = nullptr;
    PetPropStore* props = nullptr;
    GiftStore* gifts = nullptr;
    PetBehavior* behavior = nullptr;
    Scheduler* scheduler = nullptr;
    Clock* clock = nullptr;
    Random* random = nullptr;
    std::function<QWidget*()> makePicture;  // the companion's pose picture
    std::function<bool(PetMotion)> play;    // true when the motion started
    std::function<bool()> motionPlaying;
    std::function<PetOutfit()> blondeOutfit;
    std::function<bool(PetPose, PetOutfit)> poseHasArt;
    std::function<std::vector<PetPose>(int level, PetOutfit)> idleChoices;
    std::function<void()> quit;

    // The running program's stores, players and art.
    static FloatingPetServices shared();
};

class FloatingPetView : public QWidget {
    Q_OBJECT
public:
    static const QString hintKey;  // "hasSeenFloatingPetHint"
    static constexpr double levelUpSeconds = 8;

    FloatingPetView(FloatingPetServices services, FloatingPetPresentation& presentation,
                    std::function<void(bool)> toggleExpanded, std::function<void()> hidePet, QWidget* parent = nullptr);
    ~FloatingPetView() override;

    MuseCharacter displayedCharacter() const;
    bool living() const;
    int level() const;
    bool hasSeenHint() const;
    std::optional<QString> collapsedMessage() const;
    std::optional<PetProp> currentProp() const;
    const std::optional<QString>& moodLine() const { return moodLine_; }
    int patCount() const { return patCount_; }
    CompactPetContent* content() const { return content_; }

    // The total CPU shown in the badge and given to the picture.
    void setCpu(double cpu);
    // What a click, Return, Space or an accessibility press on her does.
    void click();
    // The right-click menu as it would open now (the caller owns it).
    QMenu* buildMenu(QWidget* parent = nullptr);
    // Whether the menu offers to hide her (without a provider it does).
    void setCanHide(std::function<bool()> canHide) { canHide_ = std::move(canHide); }
    // The right-click menu while it is open (none otherwise).
    QMenu* openMenu() const;
    // Renders every text she shows or tells a screen reader, the open menu's included, in the
    // interface language of the moment.
    void retranslate();
    // Runs the first-showing steps now if they have not run (a shown view runs them itself).
    void start();

    // Reactions.
    void react(std::optional<PetBehaviorEvent> event);
    void pat();
    void request(PetMotion motion);
    void greetIfNeeded();
    void openGift();
    void giftAnnounced();
    void giftHintChanged(const std::optional<QString>& hint);
    void missionsChanged(const std::set<GrowthMission>& completed);
    void weeklyFinishedChanged(std::optional<WeeklyMission> mission);
    void overloadChanged(bool overload);
    void focusChanged(bool focused);
    // The held mood changed (the behaviour store's signal comes here).
    void moodDidChange(ThermalMood mood);

protected:
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void say(const QString& line, std::optional<double> seconds = std::nullopt);
    bool play(PetMotion motion);
    int hourNow() const;
    double now() const;
    PetOutfit blondeOutfit() const;
    void toggleFromMenu();
    void fillMenu(QMenu* menu);
    void refreshContent();
    void refreshMessage();
    void restartMoodTask(ThermalMood mood);
    void restartLevelUpTask();
    void onGrowthStateChanged();
    void setMoodLine(std::optional<QString> line);

    FloatingPetServices s_;
    FloatingPetPresentation& presentation_;
    std::function<void(bool)> toggleExpanded_;
    std::function<void()> hidePet_;
    std::function<bool()> canHide_;
    CompactPetContent* content_;
    QPointer<QMenu> menu_;

    bool started_ = false;
    std::set<GrowthMission> seenMissions_;
    int patCount_ = 0;
    std::optional<QString> moodLine_;
    double lastMoodLine_ = PetBehaviorState::distantPast;

    // The task keyed on the held mood: waiting to settle, or showing its line.
    std::optional<ThermalMood> moodKey_;
    std::optional<TaskId> moodTask_;
    bool moodTaskShowing_ = false;
    // The task keyed on the level-up's level.
    std::optional<int> levelUpKey_;
    bool levelUpKeySet_ = false;
    std::optional<TaskId> levelUpTask_;

    // Last values seen by the change triggers.
    std::optional<QString> lastHint_;
    QString lastDay_;
    std::set<GrowthMission> lastMissions_;
    std::optional<WeeklyMission> lastWeekly_;
    bool lastOverload_ = false;
    bool lastFocus_ = false;
};

}  // namespace pellwick

// The growth page: the shown companion's level, experience and milestone, today's missions,
// the reward for time together, the streak, this week's goals, for the living companion her
// wardrobe and rewards, and every companion with her own level, from which one is chosen.
// The page keeps nothing of its own: it follows the settings, growth, outfit and gift stores.
#pragma once

#include "core/muse_character.h"
#include "growth/growth_rules.h"
#include "growth/growth_state.h"
#include "settings_window/companion_page_stores.h"

#include <QWidget>

#include <map>
#include <optional>

class QLabel;

namespace pellwick {

class AppSettings;
class CapsuleBadge;
class GlyphView;
class GrowthRewardList;
class PixelArtView;
class PixelTile;
class WardrobeView;
class XpBar;

class GrowthSettingsView : public QWidget {
    Q_OBJECT
public:
    GrowthSettingsView(AppSettings& settings, const CompanionPageStores& stores, QWidget* parent = nullptr);

    // The streak line for a state, given today's and yesterday's day keys.
    static QString streakText(const GrowthState& state, const QString& today, const QString& yesterday);
    // The experience line of the card.
    static QString experienceText(const GrowthProgress& progress);
    // Whole minutes of a number of seconds (0 for a negative or invalid count).
    static qint64 wholeMinutes(double seconds);

    QLabel* levelLabel() const { return level_; }
    QLabel* milestoneTitleLabel() const { return milestoneTitle_; }
    QLabel* experienceLabel() const { return experience_; }
    QLabel* milestoneBadge() const { return badge_; }
    QLabel* nextMilestoneLabel() const { return next_; }
    XpBar* experienceBar() const { return bar_; }
    QLabel* timeRewardLabel() const { return timeReward_; }
    QLabel* streakLabel() const { return streak_; }
    QWidget* missionRow(GrowthMission mission) const;
    GlyphView* missionCheck(GrowthMission mission) const;
    QLabel* missionHint(GrowthMission mission) const;
    QWidget* weeklyRow(WeeklyMission mission) const;
    GlyphView* weeklyCheck(WeeklyMission mission) const;
    QLabel* weeklyCount(WeeklyMission mission) const;
    PixelTile* companionRow(MuseCharacter character) const;
    QLabel* companionRowLevel(MuseCharacter character) const;
    QLabel* companionRowState(MuseCharacter character) const;
    XpBar* companionRowBar(MuseCharacter character) const;
    WardrobeView* wardrobe() const { return wardrobe_; }
    GrowthRewardList* rewardList() const { return rewards_; }

    void refresh();

private:
    struct MissionRow {
        QWidget* row = nullptr;
        GlyphView* check = nullptr;
        QLabel* title = nullptr;
        QLabel* hint = nullptr;
        QLabel* xp = nullptr;
    };
    struct CompanionRow {
        PixelTile* tile = nullptr;
        QLabel* name = nullptr;
        QLabel* level = nullptr;
        XpBar* bar = nullptr;
        QLabel* state = nullptr;
    };

    QWidget* buildCard();
    QWidget* buildMissions();
    QWidget* buildWeekly();
    QWidget* buildCompanions();

    AppSettings& settings_;
    CompanionPageStores stores_;

    QWidget* card_;
    PixelArtView* picture_;
    std::optional<MuseCharacter> pictured_;
    QLabel* name_;
    QLabel* level_;
    QLabel* milestoneTitle_;
    XpBar* bar_;
    QLabel* experience_;
    QLabel* badge_;
    QLabel* next_;
    QLabel* missionsHeading_;
    std::map<GrowthMission, MissionRow> missions_;
    QLabel* timeReward_;
    QLabel* streak_;
    QLabel* weeklyHeading_;
    std::map<WeeklyMission, MissionRow> weekly_;
    WardrobeView* wardrobe_;
    GrowthRewardList* rewards_;
    QLabel* companionsHeading_;
    std::map<MuseCharacter, CompanionRow> companions_;
    QLabel* footnote_;
};

}  // namespace pellwick

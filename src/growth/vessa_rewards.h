// The growth levels from which the first companion's rewards become available, and the
// list of rewards the growth page shows as the road ahead.
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace pellwick {

struct VessaReward {
    int level = 1;
    QString title;
    QString detail;

    QString id() const;  // "<level>-<title>"
    bool operator==(const VessaReward&) const = default;
};

namespace VessaRewards {
// Lines, reactions, motions, props and poses.
inline constexpr int greetings = 2;
inline constexpr int morePats = 3;
inline constexpr int askTalk = 3;
inline constexpr int waveMotion = 4;
inline constexpr int coolDownThanks = 5;
inline constexpr int crouchPose = 5;
inline constexpr int morningMug = 6;
inline constexpr int cheerTalk = 6;
inline constexpr int streakTalk = 7;
inline constexpr int stretchMotion = 8;
inline constexpr int miniFan = 9;
inline constexpr int empathyTalk = 9;
inline constexpr int closeTalk = 10;
inline constexpr int liePose = 10;
inline constexpr int iceCream = 11;
inline constexpr int weekdayTalk = 12;
inline constexpr int worry = 14;
inline constexpr int praiseTalk = 15;
inline constexpr int showerPose = 15;
inline constexpr int anniversary = 16;
inline constexpr int lateNight = 18;
inline constexpr int warmPats = 20;
inline constexpr int catPose = 20;
inline constexpr int warmCheer = 21;
inline constexpr int monthTalk = 22;
inline constexpr int focusCheer = 25;
inline constexpr int weekStreak = 27;
inline constexpr int partnerTalk = 30;
inline constexpr int giftGapOne = 31;
inline constexpr int heartTalk = 33;
inline constexpr int giftOdds = 35;
inline constexpr int promiseTalk = 37;
inline constexpr int giftPity = 40;
inline constexpr int freeRoam = 42;
inline constexpr int giftGapTwo = 44;
inline constexpr int rarePickOne = 45;
inline constexpr int thanksTalk = 47;
inline constexpr int rarePickTwo = 50;

// Outfits earlier versions unlocked by level (now handed over as gifts).
inline constexpr int coralOutfit = 5;
inline constexpr int navyOutfit = 8;
inline constexpr int campusOutfit = 12;
inline constexpr int laceOutfit = 13;
inline constexpr int knitOutfit = 16;
inline constexpr int nurseOutfit = 18;
inline constexpr int pleatsOutfit = 19;
inline constexpr int teacherOutfit = 20;
inline constexpr int officeOutfit = 22;
inline constexpr int attendantOutfit = 24;
inline constexpr int halterOutfit = 25;
inline constexpr int maidOutfit = 27;
inline constexpr int satinOutfit = 28;

// Every reward in ascending level, rendered in the interface language of the call.
std::vector<VessaReward> all();
// The first reward above a level, or none from level 50 on.
std::optional<VessaReward> next(int level);
}  // namespace VessaRewards

}  // namespace pellwick

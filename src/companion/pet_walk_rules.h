// The pure rules of the companion's walks: what may forbid one and the reason shown to the
// user, when walks are scheduled, where one goes, which way she faces, which frame shows,
// whether another program fills the screen, and how a walk sheet is cut into frames.
//
// Coordinates are Qt's global ones (origin top-left, y downward) unless a comment says so.
#pragma once

#include "core/localization.h"
#include "growth/dressup_look.h"
#include "platform/desktop_env.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace pellwick {

class ResourceBundle;

// Why a walk cannot start, in the order the conditions are checked.
enum class PetWalkBlock { disabled, character, notCool, reduceMotion, lowPower, dashboard, hidden, pointer, fullScreen, artwork };

namespace PetWalkBlocks {
LocalizedCopy copy(PetWalkBlock block);
QString message(PetWalkBlock block);  // rendered in the interface language
}  // namespace PetWalkBlocks

// The inputs that may forbid a walk.
struct PetWalkConditions {
    bool enabled = true;        // the user's walking switch
    bool isVessa = true;        // the selected companion is a living one
    bool isCool = true;         // the companion's mood is cool
    bool reduceMotion = false;  // the desktop asks for reduced animations
    bool lowPower = false;      // power-saver mode
    bool dashboardOpen = false; // the CPU panel beside her is open
    bool petVisible = true;     // her window exists and is shown
    bool pointerOnPet = false;  // the pointer is over her window
    bool fullScreen = false;    // another program's window fills the screen (only when asked)

    // The first reason that forbids a walk; `artwork` is never given here.
    std::optional<PetWalkBlock> block() const;
    bool operator==(const PetWalkConditions&) const = default;
};

// Waits of the scheduled walks, in seconds, each drawn uniformly from its range.
struct PetWalkTiming {
    struct Range {
        double lower;
        double upper;
        double at(double roll) const;  // lower + (upper - lower) * roll, roll clamped to 0 ... 1
    };
    Range firstDelay{30, 60};  // after walking is switched on
    Range interval{240, 600};  // between scheduled attempts
};

namespace PetWalkRules {

QString resource();  // the classic outfit's side-walk sheet
inline constexpr int frameCount = 8;
inline constexpr double cycleSeconds = 1;
inline constexpr double pointsPerSecond = 70;  // lengths and speed are multiplied by the scale
inline constexpr double homeRadius = 180;
inline constexpr double minimumDistance = 70;
inline constexpr double maximumDistance = 240;  // three times as far when roaming

// Side: in profile (mirrored for leftward walks); front: towards the viewer, down the screen;
// back: away from the viewer, up the screen.
enum class Heading { side, front, back };

// `dx`, `dy`: the planned displacement in Qt coordinates (a negative dy goes up the screen).
Heading heading(double dx, double dy);

// The destination left edge, or none when no walk fits. `x`: the window's left edge; `home`:
// the home left edge; `minX` ... `maxX`: the allowed left edges; `unit`: a roll in 0 ... 1
// choosing the length.
std::optional<double> target(double x, double home, double minX, double maxX, double scale, double unit,
                             bool preferLeft, bool roam = false);

// The destination top edge: `y` unless roaming over a range that is not empty.
double targetY(double y, double minY, double maxY, double unit, bool roam);

// The frame (0 to 7) shown `elapsed` seconds into a walk: eight a second, wrapping each second.
int frameIndex(double elapsed);

// Whether a normal-layer window of another process covers at least the screen's size.
// `screen`: the screen's size in the same device pixels as the windows' bounds.
bool coversScreen(const std::vector<ScreenWindow>& windows, QSize screen, qint64 ownPid);

// The eight frames side by side in one row of `sheet`, or none unless all eight can be cut.
std::vector<QImage> sliceFrames(const QImage& sheet);
// The sheet recoloured for the look and sliced; empty when the picture is missing or unfit.
std::vector<QImage> loadFrames(const QString& resource, const ResourceBundle& bundle, const DressupLook& look);

}  // namespace PetWalkRules

}  // namespace pellwick

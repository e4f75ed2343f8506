// The owner of the floating companion's window (and of the CPU panel that opens beside her):
// creates it once, places it where the user left it or at the default spot, keeps it on the
// screen when her size changes, remembers every position the user gives it, and builds the
// facts that decide whether she may walk or play a motion now.
#pragma once

#include "core/thermal_mood.h"
#include "companion/floating_pet_presentation.h"
#include "companion/pet_walk_rules.h"
#include "companion/pet_window.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace pellwick {

class AppSettings;
class KeyValueStore;
class MonitorEngine;
class PetMotionPlayer;
struct PetMotionConditions;

// The inputs that may forbid a walk or a motion, as the window sees them: the walk rules'
// own conditions, so the walk controller takes them as they are.
using FloatingPetConditions = PetWalkConditions;

class FloatingPetCoordinator : public QObject {
    Q_OBJECT
public:
    static const QString anchorXKey;  // "floatingPetAnchorX_v3": the window's right edge (Qt global)
    static const QString anchorYKey;  // "floatingPetAnchorY_v3": the window's bottom edge (Qt global)
    // A drag moves the window many times a second; the corner reaches the settings file once
    // the window has rested this long (and at quit).
    static constexpr double anchorSaveDelaySeconds = 0.2;

    // What the coordinator asks of the desktop; each is read only when needed.
    struct Desktop {
        // Visible areas of the screens in Qt global coordinates, the primary screen's first.
        std::function<std::vector<QRectF>()> visibleAreas;
        // The visible area of the screen holding `frame` (Qt), none when no screen holds it.
        std::function<std::optional<QRectF>(const QRectF& frame)> visibleAreaOf;
        std::function<QPointF()> pointer;  // the pointer's global position
        std::function<bool()> reduceMotion;
        std::function<bool()> lowPower;
        std::function<bool()> compositorPresent;  // none: the window asks the X server itself
        // Whether another program's window covers the screen holding `frame`.
        std::function<bool(const QRectF& frame)> fullScreen;
    };

    // The walk controller's side (attach, switch, moves); absent hooks do nothing, and a
    // move then always counts as the user's.
    struct WalkHooks {
        std::function<void(PetWindow& window, std::function<double()> scale,
                           std::function<FloatingPetConditions(bool includeFullScreen)> conditions)>
            attach;
        std::function<void(bool enabled)> setEnabled;
        std::function<bool()> noteWindowMoved;  // true: the move was not made by a walk
        std::function<bool()> isWalking;
        // Where a walk under way has put her window (Qt may not know it yet); none otherwise.
        std::function<std::optional<QPoint>()> walkingOrigin;
        std::function<void()> stop;  // ends a walk where she stands
    };

    // While she walks the pointer is read afresh at every this many-th look at the walk
    // conditions (a step is 33 ms): in between the last reading stands, unless the pointer
    // came onto her window, which makes the next look read it at once.
    static constexpr int pointerReadEvery = 4;

    // The floating CPU panel's side: open it beside the companion, close it, follow her.
    struct DashboardHooks {
        std::function<void(PetWindow& pet)> open;
        std::function<void()> close;
        std::function<void(PetWindow& pet)> position;
    };

    // Builds the companion view for the window; it gets the coordinator for its closures.
    using ContentFactory = std::function<QWidget*(FloatingPetCoordinator& coordinator)>;
    // Called when the CPU panel opens (the day's growth mission).
    using OpenedHook = std::function<void()>;

    FloatingPetCoordinator(AppSettings& settings, KeyValueStore& defaults, Desktop desktop, ContentFactory content,
                           QObject* parent = nullptr);
    ~FloatingPetCoordinator() override;

    // The running program's coordinator over the shared stores and the real desktop.
    static FloatingPetCoordinator& shared();
    // The real desktop: Qt's screens and pointer, and the desktop facts (reduced animations,
    // power-saver, compositor); the full-screen test answers false until the walk rules
    // install theirs.
    static Desktop qtDesktop();

    // Opens the companion window, or brings it to the front when it exists.
    void show();
    // Opens (true) or closes (false) the CPU panel beside her; nothing without her window.
    void setExpanded(bool expanded);
    // Closes the CPU panel, then hides her window (kept for the next show()); nothing while
    // she may not be hidden.
    void hidePet();
    // Whether she may be hidden now: only while something else brings her back (the tray
    // icon). Without a provider she always may.
    void setHideAllowed(std::function<bool()> allowed) { hideAllowed_ = std::move(allowed); }
    bool canHidePet() const { return !hideAllowed_ || hideAllowed_(); }

    bool isExpanded() const { return isExpanded_; }
    FloatingPetPresentation& presentation() { return presentation_; }
    PetWindow* window() const { return panel_; }

    void setWalkHooks(WalkHooks hooks) { walk_ = std::move(hooks); }
    void setDashboardHooks(DashboardHooks hooks) { dashboard_ = std::move(hooks); }
    void setOpenedHook(OpenedHook hook) { opened_ = std::move(hook); }
    // The companion's held mood (cool when not installed).
    void setMood(std::function<ThermalMood()> mood) { mood_ = std::move(mood); }
    // Run once when the window is first created: hands the motion player its providers
    // (the running program's hook calls driveMotions with the shared player).
    void setMotionHook(std::function<void(FloatingPetCoordinator&)> hook) { motionHook_ = std::move(hook); }
    // The monitor whose total CPU the companion shows (set before the first show()).
    void setMonitor(MonitorEngine* monitor) { monitor_ = monitor; }
    MonitorEngine* monitor() const { return monitor_; }

    // The walk and motion inputs of this moment.
    FloatingPetConditions walkConditions(bool includeFullScreen) const;
    // Whether a motion may play now, from the same inputs and whether she is walking.
    PetMotionConditions motionConditions() const;
    // Has `player` take her character from the settings and its conditions from
    // motionConditions() for as long as this coordinator lives (and none after).
    void driveMotions(PetMotionPlayer& player);

    // Every move of the window: saves the corner unless a walk made it, moves the panel.
    void windowDidMove();
    // Writes a corner still waiting for the window to rest.
    void flushAnchor();

signals:
    void expandedChanged(bool expanded);

private:
    void fitToScale(double scale);
    void positionDashboard();
    QRectF visibleAreaFor(const QRectF& frame) const;
    std::optional<QPointF> savedAnchor() const;
    bool pointerOn(const QRectF& frame) const;
    void stopWalk();

    AppSettings& settings_;
    KeyValueStore& defaults_;
    Desktop desktop_;
    ContentFactory content_;
    WalkHooks walk_;
    DashboardHooks dashboard_;
    OpenedHook opened_;
    FloatingPetPresentation presentation_;
    QPointer<PetWindow> panel_;
    MonitorEngine* monitor_ = nullptr;
    std::function<ThermalMood()> mood_;
    std::function<void(FloatingPetCoordinator&)> motionHook_;
    std::function<bool()> hideAllowed_;
    bool isExpanded_ = false;
    bool placed_ = false;
    std::optional<double> lastScale_;
    std::optional<bool> lastWalkEnabled_;
    std::optional<QPointF> pendingAnchor_;
    QTimer saveTimer_;
    mutable std::optional<QPointF> pointerReading_;
    mutable int pointerReadingUses_ = 0;
    mutable bool pointerEntered_ = false;
    QMetaObject::Connection sizeSubscription_;
    QMetaObject::Connection walkSubscription_;
};

}  // namespace pellwick

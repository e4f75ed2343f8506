// The first companion's walks: scheduled at random waits while walking is on, started at
// once on request, stepped 30 times a second by moving her window, with the walking frame
// published for the floating picture to draw.
//
// Coordinates are Qt's global ones (origin top-left, y downward).
#pragma once

#include "companion/pet_walk_rules.h"
#include "growth/dressup_look.h"
#include "growth/pet_outfit.h"
#include "platform/scheduler.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace pellwick {

class Clock;
class Random;

// What a walk reads of the art and progression, and what it tells them.
struct PetWalkServices {
    std::function<bool()> motionPlaying;  // a wave or stretch is under way
    std::function<void()> clearPose;      // a walk gives way to no held pose
    std::function<bool()> roaming;        // she has earned free roaming
    std::function<PetOutfit()> outfit;    // the first companion's outfit
    std::function<DressupLook()> look;    // her worn look
    // The eight frames of a sheet recoloured for the look, or none.
    std::function<std::vector<QImage>(const QString& resource, const DressupLook& look)> loadFrames;
    // The usable screen area around a window (its screen's, else the primary screen's).
    std::function<std::optional<QRect>(QWidget* window)> visibleArea;
    // Moves the window's origin for a step; absent: QWidget::move. The window may report its
    // new place a moment later.
    std::function<void(QWidget* window, QPoint origin)> moveWindow;
    // A walk is about to move the window step by step: the toolkit need not hear of each step
    // (true when it will not). Absent: it hears of every one.
    std::function<bool(QWidget* window)> beginSteps;
    // The steps are over (or cut short): the toolkit hears of moves again. The controller
    // then tells it where the walk left the window, unless it was moved by other hands.
    std::function<void(QWidget* window)> endSteps;

    // The running program's: motion player, behaviour, growth, outfit and dress-up stores.
    static PetWalkServices live();
};

class PetWalkController : public QObject {
    Q_OBJECT
public:
    using ScaleProvider = std::function<double()>;
    using ConditionsProvider = std::function<PetWalkConditions(bool includeFullScreen)>;

    static constexpr double stepSeconds = 0.033;
    static constexpr double minimumDuration = 0.5;
    static constexpr double screenMargin = 8;

    PetWalkController(Clock& clock, Scheduler& scheduler, Random& random, PetWalkServices services,
                      QObject* parent = nullptr);
    ~PetWalkController() override;

    static PetWalkController& shared();

    // The window that walks, the companion's scale and the walk conditions. Her home becomes
    // the window's current left edge.
    void attach(QWidget* window, ScaleProvider scale, ConditionsProvider conditions);
    // Switches the schedule on (first attempt after 30 to 60 seconds) or off (stops a walk).
    void setEnabled(bool on);
    // Starts a walk now; the reason when one cannot start, none when one started or nothing fits.
    std::optional<PetWalkBlock> walkNow();
    // Tells of a move of the window; true when the move was not the walk's own, and then her
    // home becomes the window's new left edge.
    bool noteWindowMoved();
    // Ends a walk where she stands.
    void stop();

    QImage frame() const { return frame_; }  // null while she does not walk
    bool facingLeft() const { return facingLeft_; }
    bool isWalking() const { return walking_; }
    PetWalkRules::Heading heading() const { return heading_; }
    std::optional<double> homeX() const { return homeX_; }
    PetWalkTiming timing() const { return timing_; }
    // The current walk's planned length in seconds (0 when none).
    double walkDuration() const { return walking_ ? duration_ : 0; }
    // Where the walk has put the window so far, while she walks (the toolkit may not know).
    std::optional<QPoint> walkingOrigin() const { return walking_ ? std::optional<QPoint>(place_) : std::nullopt; }

    // A run of walks loads each sheet once: the frames of the last walks are kept this long
    // after a walk ends, then given back.
    static constexpr int keepFramesMs = 60'000;
    void setKeepFramesMs(int ms) { keepFramesTimer_.setInterval(ms); }
    // How many loaded frame sets are kept now.
    size_t keptFrameSets() const { return keptFrames_.size(); }

signals:
    void frameChanged();
    void facingLeftChanged(bool facingLeft);
    void walkingChanged(bool walking);

private:
    void scheduleAttempt(double delay);
    void run(QPoint from, QPoint to, std::vector<QImage> frames);
    void step();
    void finish();
    void cancelWalkTask();
    void setFrame(const QImage& frame);
    void setWalking(bool walking);
    double scale() const;
    std::vector<QImage> frames(const QString& resource, const DressupLook& look);

    Clock& clock_;
    Scheduler& scheduler_;
    Random& random_;
    PetWalkServices services_;

    QImage frame_;
    bool facingLeft_ = false;
    PetWalkRules::Heading heading_ = PetWalkRules::Heading::side;
    bool walking_ = false;
    PetWalkTiming timing_;
    QPointer<QWidget> window_;
    ScaleProvider scale_;
    ConditionsProvider conditions_;
    std::optional<double> homeX_;
    std::optional<QPoint> lastWalkOrigin_;
    std::optional<TaskId> scheduleTask_;
    std::optional<TaskId> walkTask_;

    // The walk under way.
    QPoint from_, to_;
    std::vector<QImage> frames_;
    double start_ = 0;
    double duration_ = 0;
    int shownIndex_ = 0;
    long steps_ = 0;
    QPoint place_;            // where the steps have put the window
    QPoint toolkitPlace_;     // where the toolkit saw it when the walk began
    bool quietSteps_ = false; // the toolkit does not hear of the steps

    struct KeptFrames {
        QString resource;
        DressupLook look;
        std::vector<QImage> frames;
    };
    std::vector<KeptFrames> keptFrames_;
    QTimer keepFramesTimer_;
};

}  // namespace pellwick

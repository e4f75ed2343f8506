// The first companion's walks: scheduling, stepping her window and publishing the walking
// frame; for her view, the coordinator and the General page's "walk now".
#include "companion/pet_walk_controller.h"

#include "art/pet_motion_player.h"
#include "art/pet_outfit_store.h"
#include "art/pet_pose_art.h"
#include "core/whole_number.h"
#include "companion/pet_behavior.h"
#include "growth/dressup_store.h"
#include "growth/growth_store.h"
#include "growth/vessa_rewards.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/resource_bundle.h"
#include "platform/x11_window_traits.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace pellwick {

PetWalkServices PetWalkServices::live()
{
    PetWalkServices s;
    s.motionPlaying = [] { return PetMotionPlayer::shared().current().has_value(); };
    s.clearPose = [] { PetBehavior::shared().clearPose(); };
    s.roaming = [] {
        return GrowthStore::shared().progress(MuseCharacter::blonde).level >= VessaRewards::freeRoam;
    };
    s.outfit = [] { return PetOutfitStore::shared().outfit(MuseCharacter::blonde); };
    s.look = [] { return DressupStore::shared().look(); };
    s.loadFrames = [](const QString& resource, const DressupLook& look) {
        return PetWalkRules::loadFrames(resource, FolderResourceBundle::shared(), look);
    };
    s.visibleArea = [](QWidget* window) -> std::optional<QRect> {
        QScreen* screen = window ? window->screen() : nullptr;
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            return std::nullopt;
        return screen->availableGeometry();
    };
    s.moveWindow = [](QWidget* window, QPoint origin) {
        if (!X11WindowTraits::moveWindow(window->windowHandle(), origin))
            window->move(origin);
    };
    // The window manager answers every step's move with a configure notice, which Qt would
    // read and follow with a geometry update of its own (round trips included); nothing of
    // that is needed while she walks, so Qt's client does not hear of the steps.
    s.beginSteps = [](QWidget* window) { return X11WindowTraits::quietStructureEvents(window->windowHandle()); };
    s.endSteps = [](QWidget* window) { X11WindowTraits::restoreStructureEvents(window->windowHandle()); };
    return s;
}

PetWalkController::PetWalkController(Clock& clock, Scheduler& scheduler, Random& random, PetWalkServices services,
                                     QObject* parent)
    : QObject(parent), clock_(clock), scheduler_(scheduler), random_(random), services_(std::move(services))
{
    keepFramesTimer_.setSingleShot(true);
    keepFramesTimer_.setInterval(keepFramesMs);
    connect(&keepFramesTimer_, &QTimer::timeout, this, [this] {
        if (!walking_)
            keptFrames_.clear();
    });
}

PetWalkController::~PetWalkController()
{
    if (scheduleTask_)
        scheduler_.cancel(*scheduleTask_);
    cancelWalkTask();
}

PetWalkController& PetWalkController::shared()
{
    static PetWalkController* controller = new PetWalkController(SystemClock::shared(), TimerScheduler::shared(),
                                                                 SystemRandom::shared(), PetWalkServices::live());
    return *controller;
}

double PetWalkController::scale() const
{
    const double s = scale_ ? scale_() : 1.0;
    return std::isfinite(s) && s > 0 ? s : 1.0;
}

void PetWalkController::attach(QWidget* window, ScaleProvider scale, ConditionsProvider conditions)
{
    window_ = window;
    scale_ = std::move(scale);
    conditions_ = std::move(conditions);
    homeX_ = window ? std::optional<double>(window->geometry().x()) : std::nullopt;
}

void PetWalkController::setEnabled(bool on)
{
    if (scheduleTask_)
        scheduler_.cancel(*scheduleTask_);
    scheduleTask_.reset();
    if (on) {
        scheduleAttempt(timing_.firstDelay.at(random_.roll()));
        return;
    }
    stop();
}

void PetWalkController::scheduleAttempt(double delay)
{
    scheduleTask_ = scheduler_.schedule(delay, [this] {
        scheduleTask_.reset();
        walkNow();  // a blocked attempt waits for the next turn
        scheduleAttempt(timing_.interval.at(random_.roll()));
    });
}

std::optional<PetWalkBlock> PetWalkController::walkNow()
{
    if (walking_)
        return std::nullopt;
    if (services_.motionPlaying && services_.motionPlaying())
        return std::nullopt;
    const PetWalkConditions conditions = conditions_ ? conditions_(true) : PetWalkConditions{false};
    if (const auto block = conditions.block())
        return block;
    QWidget* window = window_.data();
    if (!window)
        return PetWalkBlock::hidden;
    const std::optional<QRect> area = services_.visibleArea ? services_.visibleArea(window) : std::nullopt;
    if (!area)
        return PetWalkBlock::hidden;

    const QRect f = window->geometry();
    const QRect v = *area;
    const bool roam = services_.roaming && services_.roaming();
    const double home = homeX_.value_or(f.x());
    const double minX = v.x() + screenMargin;
    const double maxX = v.x() + v.width() - f.width() - screenMargin;
    const double unit = random_.roll();
    const bool preferLeft = random_.roll() < 0.5;
    const auto x = PetWalkRules::target(f.x(), home, minX, maxX, scale(), unit, preferLeft, roam);
    if (!x)
        return std::nullopt;
    double y = f.y();
    const double minY = v.y() + screenMargin;
    const double maxY = v.y() + v.height() - f.height() - screenMargin;
    if (roam && maxY > minY)
        y = PetWalkRules::targetY(f.y(), minY, maxY, random_.roll(), true);

    const PetOutfit outfit = services_.outfit ? services_.outfit() : PetOutfit::classic;
    const DressupLook look = services_.look ? services_.look() : DressupLook();
    auto load = [&](const QString& resource) { return frames(resource, look); };
    // A coordinate that is not a number stays where it was.
    const QPoint to(WholeNumber::coordinate(*x, f.x()), WholeNumber::coordinate(y, f.y()));
    PetWalkRules::Heading heading = PetWalkRules::heading(to.x() - f.x(), to.y() - f.y());
    std::vector<QImage> frames;
    if (heading != PetWalkRules::Heading::side) {
        const bool tinted = PetPoseArt::blondeOnly().contains(outfit) && look.hair != HairColor::blonde;
        if (!tinted)
            frames = load(PetOutfits::directionalWalkResource(outfit, heading == PetWalkRules::Heading::front));
    }
    if (frames.empty()) {
        heading = PetWalkRules::Heading::side;
        frames = load(PetOutfits::walkResource(outfit));
    }
    heading_ = heading;
    if (frames.empty())
        return PetWalkBlock::artwork;
    run(f.topLeft(), to, std::move(frames));
    return std::nullopt;
}

std::vector<QImage> PetWalkController::frames(const QString& resource, const DressupLook& look)
{
    for (const KeptFrames& kept : keptFrames_) {
        if (kept.resource == resource && kept.look == look)
            return kept.frames;
    }
    std::vector<QImage> loaded = services_.loadFrames ? services_.loadFrames(resource, look) : std::vector<QImage>{};
    if (loaded.empty())
        return loaded;
    // A side sheet and a directional one of the same look may alternate; older ones go.
    constexpr size_t keep = 3;
    if (keptFrames_.size() >= keep)
        keptFrames_.erase(keptFrames_.begin());
    keptFrames_.push_back({resource, look, loaded});
    return loaded;
}

void PetWalkController::run(QPoint from, QPoint to, std::vector<QImage> frames)
{
    keepFramesTimer_.stop();
    const double speed = PetWalkRules::pointsPerSecond * scale();
    const double distance = std::hypot(double(to.x() - from.x()), double(to.y() - from.y()));
    from_ = from;
    to_ = to;
    frames_ = std::move(frames);
    duration_ = std::max(distance / speed, minimumDuration);
    setWalking(true);
    if (services_.clearPose)
        services_.clearPose();
    const bool left = from.x() > to.x() && heading_ == PetWalkRules::Heading::side;
    if (left != facingLeft_) {
        facingLeft_ = left;
        emit facingLeftChanged(left);
    }
    setFrame(frames_.front());
    start_ = clock_.uptime();
    shownIndex_ = 0;
    steps_ = 0;
    place_ = from;
    if (QWidget* window = window_.data()) {
        toolkitPlace_ = window->pos();
        quietSteps_ = services_.beginSteps && services_.beginSteps(window);
    }
    walkTask_ = scheduler_.schedule(stepSeconds, [this] { step(); });
}

void PetWalkController::step()
{
    walkTask_.reset();
    ++steps_;
    QWidget* window = window_.data();
    if (!window) {  // her window is gone: the walk ends with it
        finish();
        return;
    }
    const PetWalkConditions conditions = conditions_ ? conditions_(false) : PetWalkConditions{false};
    if (conditions.block()) {
        finish();
        return;
    }
    const double now = clock_.uptime();
    const double elapsed = now - start_;
    const double progress = duration_ > 0 ? std::clamp(elapsed / duration_, 0.0, 1.0) : 1.0;
    const QPoint origin(WholeNumber::coordinate(from_.x() + (to_.x() - from_.x()) * progress, from_.x()),
                        WholeNumber::coordinate(from_.y() + (to_.y() - from_.y()) * progress, from_.y()));
    // The window may learn of the last step's move only later: the first step compares with
    // where it stands, the others with the origin the step before asked for.
    const QPoint current = steps_ == 1 || !lastWalkOrigin_ ? window->pos() : *lastWalkOrigin_;
    lastWalkOrigin_ = origin;
    place_ = origin;
    if (current != origin) {
        if (services_.moveWindow)
            services_.moveWindow(window, origin);
        else
            window->move(origin);
    }
    const int index = PetWalkRules::frameIndex(elapsed);
    if (index != shownIndex_ && index < static_cast<int>(frames_.size())) {
        shownIndex_ = index;
        setFrame(frames_[index]);
    }
    if (progress >= 1 || !walking_) {
        finish();
        return;
    }
    // The next step falls on the walk's own 33 ms beat, so a late step does not push the rest.
    const double beats = std::floor(std::max(elapsed, 0.0) / stepSeconds + 1e-6) + 1;
    const double delay = std::max(start_ + beats * stepSeconds - clock_.uptime(), 0.001);
    walkTask_ = scheduler_.schedule(delay, [this] { step(); });
}

void PetWalkController::finish()
{
    cancelWalkTask();
    frames_.clear();
    setFrame(QImage());
    if (quietSteps_) {
        quietSteps_ = false;
        if (QWidget* window = window_.data()) {
            if (services_.endSteps)
                services_.endSteps(window);
            // The toolkit still has her where the walk began unless other hands moved her
            // meanwhile: tell it where the steps took her (no visible move; the window
            // manager's answer confirms the place).
            if (window->pos() == toolkitPlace_ && place_ != toolkitPlace_)
                window->move(place_);
        }
    }
    setWalking(false);
    if (!keptFrames_.empty())
        keepFramesTimer_.start();
}

void PetWalkController::stop()
{
    finish();
}

bool PetWalkController::noteWindowMoved()
{
    QWidget* window = window_.data();
    if (!window || walking_)
        return false;
    const QPoint origin = window->geometry().topLeft();
    if (!lastWalkOrigin_ || *lastWalkOrigin_ != origin) {
        homeX_ = origin.x();
        return true;
    }
    return false;
}

void PetWalkController::cancelWalkTask()
{
    if (walkTask_)
        scheduler_.cancel(*walkTask_);
    walkTask_.reset();
}

void PetWalkController::setFrame(const QImage& frame)
{
    if (frame.isNull() && frame_.isNull())
        return;
    frame_ = frame;
    emit frameChanged();
}

void PetWalkController::setWalking(bool walking)
{
    if (walking_ == walking)
        return;
    walking_ = walking;
    emit walkingChanged(walking);
}

}  // namespace pellwick

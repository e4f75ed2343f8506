// The companion's mood and pose store, stepped by the monitor's tick; read by her view, her
// walks and the coordinator.
#include "companion/pet_behavior.h"

#include "platform/clock.h"
#include "platform/random.h"

#include <cmath>
#include <limits>

namespace pellwick {

PetBehavior::PetBehavior(Scheduler& scheduler, Random& random, Clock& clock, QObject* parent)
    : QObject(parent), scheduler_(scheduler), random_(random), clock_(clock)
{
}

PetBehavior::~PetBehavior()
{
    // A pending release must not reach a store that is gone.
    cancelPoseTask();
}

PetBehavior& PetBehavior::shared()
{
    static PetBehavior* behavior =
        new PetBehavior(TimerScheduler::shared(), SystemRandom::shared(), SystemClock::shared());  // lives for the process
    return *behavior;
}

void PetBehavior::update(double cpu, double warm, double hot, double overload)
{
    update(cpu, warm, hot, overload, clock_.now());
}

void PetBehavior::update(double cpu, double warm, double hot, double overload, double now)
{
    const double idleGap = 360.0 + 360.0 * clampedRoll(random_.roll());
    const auto [next, event] = PetBehaviorRules::step(state_, cpu, {warm, hot, overload}, now, idleGap);
    state_ = next;

    if (mood_ != next.mood) {
        mood_ = next.mood;
        emit moodChanged(mood_);
    }
    if (pose_ && PetPoses::mood(*pose_) != next.mood) {
        cancelPoseTask();
        setPose(std::nullopt);
    }
    if (event) {
        lastEvent_ = event;
        eventCount_ = eventCount_ == std::numeric_limits<int>::max() ? 0 : eventCount_ + 1;
        emit eventCountChanged(eventCount_);
    }
}

void PetBehavior::hold(PetPose pose, std::optional<double> seconds)
{
    pose_ = pose;
    emit poseChanged(pose_);  // published even when the same pose was held
    cancelPoseTask();

    // NaN or a negative duration releases at once; an infinite one never does.
    if (!seconds || *seconds == std::numeric_limits<double>::infinity())
        return;
    const double delay = std::isnan(*seconds) || *seconds < 0 ? 0.0 : *seconds;
    poseTask_ = scheduler_.schedule(delay, [this, pose]() {
        poseTask_.reset();
        // A later hold replaces the pose and cancels this task; comparing keeps an old
        // release from clearing a newer pose even so.
        if (pose_ && *pose_ == pose)
            setPose(std::nullopt);
    });
}

void PetBehavior::clearPose()
{
    cancelPoseTask();
    if (pose_)
        setPose(std::nullopt);
}

void PetBehavior::cancelPoseTask()
{
    if (poseTask_) {
        scheduler_.cancel(*poseTask_);
        poseTask_.reset();
    }
}

void PetBehavior::setPose(std::optional<PetPose> pose)
{
    pose_ = pose;
    emit poseChanged(pose_);
}

}  // namespace pellwick

// The companion's mood and pose store: fed the total CPU once per monitor tick, it keeps
// the held mood, counts one-shot events and holds poses for a while.
#pragma once

#include "art/pet_pose.h"
#include "companion/pet_behavior_rules.h"
#include "platform/scheduler.h"

#include <QObject>

#include <optional>

namespace pellwick {

class Clock;
class Random;

class PetBehavior : public QObject {
    Q_OBJECT
public:
    PetBehavior(Scheduler& scheduler, Random& random, Clock& clock, QObject* parent = nullptr);
    ~PetBehavior() override;

    // The program's instance, on the main thread's timers and the system's chance and clock.
    static PetBehavior& shared();

    ThermalMood mood() const { return mood_; }
    int eventCount() const { return eventCount_; }
    std::optional<PetBehaviorEvent> lastEvent() const { return lastEvent_; }
    std::optional<PetPose> pose() const { return pose_; }
    const PetBehaviorState& state() const { return state_; }

    // One step of the machine with a fresh idle gap drawn from 360 to 720 seconds.
    void update(double cpu, double warm, double hot, double overload, double now);
    void update(double cpu, double warm, double hot, double overload);  // now = the clock's time

    // Shows `pose` now; with a duration releases it after that many seconds unless it was
    // replaced or cleared meanwhile, without one holds it until cleared.
    void hold(PetPose pose, std::optional<double> seconds = std::nullopt);
    // Cancels a pending release and drops the held pose.
    void clearPose();

signals:
    void moodChanged(pellwick::ThermalMood mood);
    void poseChanged(std::optional<pellwick::PetPose> pose);
    void eventCountChanged(int count);

private:
    void cancelPoseTask();
    void setPose(std::optional<PetPose> pose);

    Scheduler& scheduler_;
    Random& random_;
    Clock& clock_;

    ThermalMood mood_ = ThermalMood::cool;
    int eventCount_ = 0;
    std::optional<PetBehaviorEvent> lastEvent_;
    std::optional<PetPose> pose_;
    std::optional<TaskId> poseTask_;
    PetBehaviorState state_;
};

}  // namespace pellwick

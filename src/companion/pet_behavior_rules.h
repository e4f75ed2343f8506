// The companion's mood state machine as a pure step over a value record: a steady held
// mood out of a jumpy total-CPU reading, with occasional one-shot events.
#pragma once

#include "core/thermal_mood.h"

#include <optional>
#include <utility>

namespace pellwick {

enum class PetBehaviorEvent {
    startled,  // the raw reading jumped far above the smoothed reading
    relieved,  // the held mood came back to cool after reaching hot or overload
    idle,      // calm for a long time: time for an idle gesture
    hotSpell,  // the held mood has stayed at overload for a minute
};

// Times are seconds since the Unix epoch.
struct PetBehaviorState {
    // Far enough back that any gap to a real time passes every wait.
    static constexpr double distantPast = -62135596800.0;

    ThermalMood mood = ThermalMood::cool;
    double smoothed = 0;
    std::optional<double> pendingUp;
    std::optional<double> pendingDown;
    std::optional<double> overloadSince;
    std::optional<double> lastSample;
    std::optional<double> calmSince;
    double lastIdle = distantPast;
    double lastStartle = distantPast;
    ThermalMood peak = ThermalMood::cool;
    std::optional<double> overloadStageSince;
    bool hotSpellDone = false;

    bool operator==(const PetBehaviorState&) const = default;
};

namespace PetBehaviorRules {

struct Thresholds {
    double warm = 100;
    double hot = 300;
    double overload = 600;
};

inline constexpr double smoothingSeconds = 15;
inline constexpr double riseHold = 6;
inline constexpr double overloadHold = 3;
inline constexpr double fallHold = 20;
inline constexpr double fallMargin = 0.9;
inline constexpr double idleAfter = 360;
inline constexpr double startleCooldown = 600;
// A startle is a raw reading of at least startleFactor × the smoothed one + startleMargin.
inline constexpr double startleFactor = 1.6;
inline constexpr double startleMargin = 40;
inline constexpr double hotSpellAfter = 60;
inline constexpr double maximumStepSeconds = 60;  // longer gaps count as this much smoothing
inline constexpr double defaultIdleGap = 540;

// The reading at which a mood starts: 0 for cool, else the mood's threshold.
double lowerEdge(ThermalMood mood, const Thresholds& thresholds);

struct StepResult {
    PetBehaviorState state;
    std::optional<PetBehaviorEvent> event;
};

// One sample's worth of the machine: at most one event per step.
StepResult step(const PetBehaviorState& state, double cpu, const Thresholds& thresholds, double now,
                double idleGap = defaultIdleGap);

}  // namespace PetBehaviorRules

}  // namespace pellwick

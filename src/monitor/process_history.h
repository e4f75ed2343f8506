// What the monitor remembers about one process between ticks: its time above the CPU
// threshold, above its rule's threshold and without a protection that blocks automatic
// quitting, whether this spell's warning was handled, and its last automatic request.
#pragma once

#include "core/auto_termination_rule.h"
#include "core/process_instance.h"
#include "core/process_sample.h"

#include <optional>

namespace pellwick {

// Times are seconds since the Unix epoch.
struct ProcessHistory {
    std::optional<ProcessInstance> instance;
    double secondsAboveThreshold = 0;
    double secondsAboveRuleThreshold = 0;
    double observedBackgroundSeconds = 0;
    std::optional<AutoTerminationRule> appliedRule;
    double lastSampleAt = 0;
    bool notificationSent = false;
    std::optional<double> lastAutomaticActionAt;

    // The stored record when it continues the same verified process lifetime no more than
    // `maximumGap` seconds later, else a fresh record stamped `now`.
    static ProcessHistory continuing(const std::optional<ProcessHistory>& stored, const ProcessSample& sample,
                                     double now, double maximumGap);

    // Whether `rule` is satisfied for `sample` right now: the rule is usable, was counted
    // for exactly this record, and its threshold and observation times are met.
    bool meets(const AutoTerminationRule& rule, const ProcessSample& sample) const;

    bool operator==(const ProcessHistory&) const = default;
};

}  // namespace pellwick

// What the monitor remembers of one process between ticks, for the monitor engine.
#include "monitor/process_history.h"

#include <cmath>

namespace pellwick {

ProcessHistory ProcessHistory::continuing(const std::optional<ProcessHistory>& stored, const ProcessSample& sample,
                                          double now, double maximumGap)
{
    // Comparisons with NaN fail, so a NaN time or gap restarts the record.
    if (stored && sample.instance && stored->instance && *sample.instance == *stored->instance &&
        now >= stored->lastSampleAt && now - stored->lastSampleAt <= maximumGap)
        return *stored;
    ProcessHistory fresh;
    fresh.instance = sample.instance;
    fresh.lastSampleAt = now;
    return fresh;
}

bool ProcessHistory::meets(const AutoTerminationRule& rule, const ProcessSample& sample) const
{
    if (!rule.isEnabled)
        return false;
    if (sample.identity() != rule.executableIdentity)
        return false;
    if (!appliedRule || !(*appliedRule == rule))
        return false;
    if (!sample.instance || !instance || !(*sample.instance == *instance))
        return false;
    // A process known only by its name is never quit automatically.
    if (sample.executablePath.isEmpty())
        return false;
    if (rule.executableIdentity != sample.executablePath)
        return false;
    if (!(std::isfinite(rule.cpuThreshold) && rule.cpuThreshold > 0))
        return false;
    if (!(std::isfinite(rule.requiredDuration) && rule.requiredDuration >= 30))
        return false;
    if (!(std::isfinite(rule.requiredBackgroundDuration) && rule.requiredBackgroundDuration >= 60))
        return false;
    return sample.cpuPercent >= rule.cpuThreshold && secondsAboveRuleThreshold >= rule.requiredDuration &&
           observedBackgroundSeconds >= rule.requiredBackgroundDuration;
}

}  // namespace pellwick

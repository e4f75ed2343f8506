// One row of the CPU panel: a sampled process and what the monitor concluded about it in
// one tick.
#pragma once

#include "core/process_sample.h"
#include "monitor/safety_decision.h"

namespace pellwick {

struct MonitoredProcess {
    ProcessSample sample;
    double secondsAboveThreshold = 0;  // from the process's history after this tick
    SafetyDecision safety;             // ancestors included
    bool isIgnored = false;
    bool hasAutomaticRule = false;
    bool automaticActionReady = false;  // rule, observation times and every safety condition hold now

    qint32 id() const { return sample.pid; }

    bool operator==(const MonitoredProcess&) const = default;
};

size_t qHash(const MonitoredProcess& row, size_t seed = 0);

}  // namespace pellwick

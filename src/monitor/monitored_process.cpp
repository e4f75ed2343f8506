// One row of the CPU panel as the monitor concluded it in a tick, for the panel and its rows.
#include "monitor/monitored_process.h"

#include <QHashFunctions>

namespace pellwick {

size_t qHash(const MonitoredProcess& row, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, qHash(row.sample));
    seed = combine(seed, ::qHash(row.secondsAboveThreshold == 0 ? 0.0 : row.secondsAboveThreshold));
    seed = combine(seed, ProtectionKinds::rawValue(row.safety.kind));
    seed = combine(seed, row.safety.reason);
    seed = combine(seed, row.safety.blocksAutomaticTermination);
    seed = combine(seed, row.safety.blocksManualTermination);
    seed = combine(seed, row.isIgnored);
    seed = combine(seed, row.hasAutomaticRule);
    seed = combine(seed, row.automaticActionReady);
    return seed;
}

}  // namespace pellwick

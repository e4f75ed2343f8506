// One sampled process row, for the samplers, the monitor and the CPU panel's drag payload.
#include "core/process_sample.h"

#include <QHashFunctions>

namespace pellwick {

namespace {
// Equal floats hash alike: -0 is hashed as 0.
size_t hashNumber(double v, size_t seed)
{
    return ::qHash(v == 0.0 ? 0.0 : v, seed);
}
}  // namespace

size_t qHash(const ProcessInstance& i, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, i.pid);
    seed = combine(seed, i.userID);
    seed = combine(seed, i.parentPID);
    seed = combine(seed, i.startSeconds);
    seed = combine(seed, i.startMicroseconds);
    seed = combine(seed, i.executablePath);
    return seed;
}

size_t qHash(const ProcessSample& s, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, s.pid);
    seed = combine(seed, s.parentPID);
    seed = combine(seed, s.userID);
    seed = combine(seed, hashNumber(s.cpuPercent, 0));
    seed = combine(seed, hashNumber(s.elapsedSeconds, 0));
    seed = combine(seed, s.state);
    seed = combine(seed, s.name);
    seed = combine(seed, s.executablePath);
    if (s.instance) {
        seed = combine(seed, 1);
        seed = combine(seed, qHash(*s.instance, 0));
    } else {
        seed = combine(seed, 0);
    }
    return seed;
}

}  // namespace pellwick

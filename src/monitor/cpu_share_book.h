// Each process's recent share of one core, from its CPU time in clock ticks: the share
// used since the previous sampling of the same lifetime, or, the first time a lifetime is
// seen, its average since it started. Both samplers keep one book.
#pragma once

#include <QtGlobal>

#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace pellwick {

class CpuShareBook {
public:
    // One lifetime: pid and start time (seconds and microseconds since the epoch).
    using Lifetime = std::tuple<qint32, quint64, quint64>;
    struct Reading {
        Lifetime lifetime;
        quint64 ticks = 0;       // CPU time so far
        double ageSeconds = 0;   // since the process started, on the clock of `now`
        // false: `ticks` were read at an earlier sampling. The figure given last stays, and
        // the next fresh reading is measured from the last fresh one.
        bool fresh = true;
    };

    // The shares of one sampling taken at `now` (seconds on a clock that never goes back),
    // in the order of `readings`, in percent of one core. Lifetimes missing from a sampling
    // are forgotten. Safe to call from several threads.
    std::vector<double> shares(const std::vector<Reading>& readings, double ticksPerSecond, double now);

    // Readings closer together than this keep the figure given last: a quit request that
    // samples again just after a tick sees the tick's figure, not noise.
    static constexpr double minimumInterval = 1.0;

private:
    struct Baseline {
        quint64 ticks = 0;
        double at = 0;
        double share = 0;
        quint64 generation = 0;
    };
    double shareFor(const Reading& reading, double hz, double now);

    std::mutex lock_;
    std::map<Lifetime, Baseline> baselines_;
    quint64 generation_ = 0;
};

}  // namespace pellwick

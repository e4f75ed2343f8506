// Each process's recent share of one core from its CPU ticks, for both samplers.
#include "monitor/cpu_share_book.h"

#include <cmath>

namespace pellwick {

std::vector<double> CpuShareBook::shares(const std::vector<Reading>& readings, double ticksPerSecond, double now)
{
    std::vector<double> out;
    out.reserve(readings.size());
    std::lock_guard guard(lock_);
    ++generation_;
    for (const Reading& reading : readings)
        out.push_back(shareFor(reading, ticksPerSecond, now));
    std::erase_if(baselines_, [this](const auto& entry) { return entry.second.generation != generation_; });
    return out;
}

double CpuShareBook::shareFor(const Reading& reading, double hz, double now)
{
    const auto percentOf = [hz](double tickCount, double seconds) {
        const double share = tickCount / hz / seconds * 100.0;
        return std::isfinite(share) && share > 0 ? share : 0.0;
    };

    const auto it = baselines_.find(reading.lifetime);
    if (!std::isfinite(now) || (!reading.fresh && it != baselines_.end())) {
        // No usable time, or nothing read anew: give the last figure, keep the baseline.
        if (it == baselines_.end())
            return 0.0;
        it->second.generation = generation_;
        return it->second.share;
    }
    if (it == baselines_.end()) {
        // First seen: its average since it started, when it is old enough to mean something.
        // The age comes from the kernel's start time on the clock of `now`, not from a
        // figure cut to whole seconds.
        const double age = reading.ageSeconds;
        const double share =
            std::isfinite(age) && age >= minimumInterval ? percentOf(double(reading.ticks), age) : 0.0;
        baselines_.emplace(reading.lifetime, Baseline{reading.ticks, now, share, generation_});
        return share;
    }
    Baseline& b = it->second;
    b.generation = generation_;
    const double interval = now - b.at;
    if (std::isfinite(interval) && interval >= minimumInterval) {
        b.share = percentOf(reading.ticks >= b.ticks ? double(reading.ticks - b.ticks) : 0.0, interval);
        b.ticks = reading.ticks;
        b.at = now;
    } else if (interval < 0) {
        b.ticks = reading.ticks;
        b.at = now;
    }
    return b.share;
}

}  // namespace pellwick

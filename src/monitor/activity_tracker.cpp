// When each application was last in front, so recent ones are spared; for the monitor engine.
#include "monitor/activity_tracker.h"

#include <algorithm>
#include <cmath>

namespace pellwick {

ActivityTracker::ActivityTracker(ForegroundSource& source, Clock& clock, ProcessKernel* kernel)
    : source_(source), clock_(clock), kernel_(kernel ? kernel : &ProcessKernel::shared())
{
    current_ = source_.activeProcess();
    if (current_)
        stamp(*current_);
    source_.setChangeHandler([this] { activeProcessChanged(); });
}

ActivityTracker::~ActivityTracker()
{
    source_.setChangeHandler({});
}

bool ActivityTracker::isAvailable() const
{
    return source_.isAvailable();
}

std::optional<qint32> ActivityTracker::frontmostPID() const
{
    return source_.activeProcess();
}

std::optional<double> ActivityTracker::secondsSinceForegroundUse(qint32 pid, double now) const
{
    const auto it = lastForegroundAt_.find(pid);
    if (it == lastForegroundAt_.end())
        return std::nullopt;
    return now - it->second.at;
}

QSet<qint32> ActivityTracker::recentlyUsedPIDs(double within, double now, const std::vector<ProcessSample>& living)
{
    forgetEnded(living);
    QSet<qint32> pids;
    for (const auto& [pid, s] : lastForegroundAt_)
        if (within > now - s.at)  // strictly: a NaN `within` gives none
            pids.insert(pid);
    return pids;
}

void ActivityTracker::activeProcessChanged()
{
    const std::optional<qint32> next = source_.activeProcess();
    if (next == current_)
        return;
    // Leaving an application stamps it too: the recent-use window counts from then.
    if (current_)
        stamp(*current_);
    if (next)
        stamp(*next);
    current_ = next;
}

void ActivityTracker::processEnded(qint32 pid)
{
    lastForegroundAt_.erase(pid);
}

void ActivityTracker::forgetEnded(const std::vector<ProcessSample>& living)
{
    for (auto it = lastForegroundAt_.begin(); it != lastForegroundAt_.end();) {
        const auto start = startOf(it->first, living);
        // A stamp without a known lifetime goes with its pid; one with a lifetime goes
        // when the pid names another process.
        const bool gone = !start || (it->second.start && *it->second.start != *start);
        it = gone ? lastForegroundAt_.erase(it) : std::next(it);
    }
}

void ActivityTracker::stamp(qint32 pid)
{
    auto& s = lastForegroundAt_[pid];
    s.at = clock_.now();
    const auto start = startOf(pid);
    if (start)
        s.start = start;
}

std::optional<std::pair<quint64, quint64>> ActivityTracker::startOf(qint32 pid) const
{
    const auto record = kernel_->read(pid);
    if (!record)
        return std::nullopt;
    return std::make_pair(record->startSeconds, record->startMicroseconds);
}

std::optional<std::pair<quint64, quint64>> ActivityTracker::startOf(qint32 pid,
                                                                    const std::vector<ProcessSample>& living) const
{
    // Reading the kernel costs a directory and three files; the list already holds the
    // lifetime of every process it verified.
    const auto found = std::find_if(living.begin(), living.end(), [pid](const ProcessSample& s) { return s.pid == pid; });
    if (found != living.end() && found->instance)
        return std::make_pair(found->instance->startSeconds, found->instance->startMicroseconds);
    return startOf(pid);
}

}  // namespace pellwick

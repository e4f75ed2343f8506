// One snapshot of every process read from /proc, for the monitor engine's sampling.
#include "monitor/kernel_process_sampler.h"

#include <cmath>

namespace pellwick {

KernelProcessSampler::KernelProcessSampler(ProcessKernel* kernel)
    : kernel_(kernel ? kernel : &ProcessKernel::shared())
{
}

SamplingResult KernelProcessSampler::sample()
{
    std::vector<KernelProcessRecord> records;
    QString error;
    if (!kernel_->list(records, error))
        return {{}, SamplingError{SamplingError::Kind::failed, error}};
    return {rows(records, kernel_->secondsSinceBoot()), std::nullopt};
}

std::vector<ProcessSample> KernelProcessSampler::rows(const std::vector<KernelProcessRecord>& records, double now)
{
    const double hz = kernel_->ticksPerSecond();
    std::vector<ProcessSample> out;
    std::vector<CpuShareBook::Reading> readings;
    out.reserve(records.size());
    readings.reserve(records.size());
    for (const KernelProcessRecord& r : records) {
        ProcessSample s;
        s.pid = r.pid;
        s.parentPID = r.parentPID;
        s.userID = r.userID;
        s.state = r.state;
        s.name = r.name;
        s.executablePath = r.executablePath;
        const double age = now - static_cast<double>(r.startTicks) / hz;
        s.elapsedSeconds = std::isfinite(age) && age > 0 ? std::floor(age) : 0;  // as ps prints it
        // Owner, parent and path come from the same reading: the identity is verified when
        // the kernel gave a start time and an executable.
        if (r.pid > 1 && r.startSeconds != 0 && !r.executablePath.isEmpty())
            s.instance = ProcessInstance{r.pid, r.userID, r.parentPID, r.startSeconds, r.startMicroseconds,
                                         r.executablePath};
        out.push_back(std::move(s));
        readings.push_back({{r.pid, r.startSeconds, r.startMicroseconds}, r.cpuTicks, age, r.fresh});
    }
    const std::vector<double> shares = shares_.shares(readings, hz, now);
    for (size_t i = 0; i < out.size(); ++i)
        out[i].cpuPercent = shares[i];
    return out;
}

}  // namespace pellwick

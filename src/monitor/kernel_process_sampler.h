// One snapshot of every process read from the kernel's own process list (/proc on Linux):
// the same rows as the ps runner gives, without starting a program on every tick.
#pragma once

#include "monitor/cpu_share_book.h"
#include "monitor/process_sampler.h"
#include "platform/process_kernel.h"

#include <vector>

namespace pellwick {

class KernelProcessSampler : public ProcessSampling {
public:
    // `kernel` defaults to the shared one.
    explicit KernelProcessSampler(ProcessKernel* kernel = nullptr);

    SamplingResult sample() override;

    // Rows from one listing taken at `now` (the kernel's secondsSinceBoot()). Exposed
    // for tests with a scripted kernel.
    std::vector<ProcessSample> rows(const std::vector<KernelProcessRecord>& records, double now);

private:
    ProcessKernel* kernel_;
    CpuShareBook shares_;
};

}  // namespace pellwick

// What the program reads of other processes from the kernel, for the monitor and the process
// identity.
#include "platform/process_kernel.h"

#include "platform/proc_process_kernel.h"

#include <time.h>

#include <atomic>
#include <limits>

namespace pellwick {

namespace {
// Not owned: an installed kernel must outlive its use. Null makes shared() fall back to the /proc
// one.
std::atomic<ProcessKernel*> g_installed{nullptr};
}

ProcessKernel& ProcessKernel::shared()
{
    // Pairs with the release store in install(), so a thread that sees the pointer also sees the
    // kernel's finished construction.
    if (ProcessKernel* k = g_installed.load(std::memory_order_acquire))
        return *k;
    static ProcProcessKernel proc;
    return proc;
}

bool ProcessKernel::list(std::vector<KernelProcessRecord>& records, QString& error) const
{
    records.clear();
    error = QStringLiteral("process list not available");
    return false;
}

double ProcessKernel::secondsSinceBoot() const
{
    timespec t{};
    // NaN, unlike 0, fails every ordered comparison, so a failed clock cannot pass for a time.
    if (::clock_gettime(CLOCK_BOOTTIME, &t) != 0)
        return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void ProcessKernel::install(ProcessKernel* kernel)
{
    g_installed.store(kernel, std::memory_order_release);
}

}  // namespace pellwick

#include "platform/process_kernel.h"

#include "platform/proc_process_kernel.h"

#include <atomic>

namespace pellwick {

namespace {
std::atomic<ProcessKernel*> g_installed{nullptr};
}

ProcessKernel& ProcessKernel::shared()
{
    if (ProcessKernel* k = g_installed.load(std::memory_order_acquire))
        return *k;
    static ProcProcessKernel proc;
    return proc;
}

void ProcessKernel::install(ProcessKernel* kernel)
{
    g_installed.store(kernel, std::memory_order_release);
}

}  // namespace pellwick

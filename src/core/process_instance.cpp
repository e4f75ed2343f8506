// The kernel identity of one process lifetime, read from the kernel, for the samplers and the
// termination gate.
#include "core/process_instance.h"

#include "platform/process_kernel.h"

namespace pellwick {

std::optional<ProcessInstance> ProcessInstance::read(qint32 pid)
{
    if (pid <= 1)
        return std::nullopt;
    // One reading suffices: the kernel port reads stat, status and the executable link
    // through one open /proc/<pid> directory, which pins them to a single lifetime.
    const auto record = ProcessKernel::shared().read(pid);
    if (!record || record->pid != pid || record->startSeconds == 0 || record->executablePath.isEmpty())
        return std::nullopt;
    return ProcessInstance{pid, record->userID, record->parentPID, record->startSeconds, record->startMicroseconds,
                           record->executablePath};
}

}  // namespace pellwick

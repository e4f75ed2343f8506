// Raising the soft limit on open descriptors at start, and giving children the old one; for main.cpp.
#include "platform/descriptor_limit.h"

#include <pthread.h>

#include <algorithm>

namespace pellwick {

namespace {
// Read by the fork handler in the child: set once, before the handler is registered.
rlimit g_childLimit{};
bool g_childHandlerRegistered = false;

extern "C" void restoreChildLimit()
{
    ::setrlimit(RLIMIT_NOFILE, &g_childLimit);
}
}  // namespace

std::optional<DescriptorLimits> raiseDescriptorLimit(rlim_t goal)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return std::nullopt;
    DescriptorLimits result{limit.rlim_cur, limit.rlim_cur};
    const rlim_t target = limit.rlim_max == RLIM_INFINITY ? goal : std::min(limit.rlim_max, goal);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < target) {
        if (!g_childHandlerRegistered) {
            g_childLimit = limit;
            g_childHandlerRegistered = ::pthread_atfork(nullptr, nullptr, restoreChildLimit) == 0;
        }
        rlimit raised = limit;
        raised.rlim_cur = target;
        if (g_childHandlerRegistered && ::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            result.after = target;
    }
    return result;
}

}  // namespace pellwick

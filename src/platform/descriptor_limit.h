// The limit on open descriptors. Desktops often start programs with a soft limit of 1024,
// which leaves the sampler too few files to keep open between ticks on a busy machine: the
// program raises its soft limit towards the hard one at start, as long-running monitors do.
// Programs started from it get the soft limit back that it was started with, since some of
// them still wait on descriptors with select(), which cannot take one above FD_SETSIZE.
// (The program itself waits with poll(): Qt's event loop, xcb and libdbus do too.)
#pragma once

#include <sys/resource.h>

#include <optional>

namespace pellwick {

struct DescriptorLimits {
    rlim_t before = 0;  // the soft limit the program was started with
    rlim_t after = 0;   // the soft limit it runs with
};

// The soft limit it raises to at most: far more than the sampler keeps open.
constexpr rlim_t kDescriptorLimitGoal = 65536;

// Raises the soft RLIMIT_NOFILE to the smaller of the hard limit and `goal` (never lowers
// it), and makes every child made by fork() from now on start with the soft limit of before:
// QProcess::startDetached, through which the desktop's handlers are opened (a web address, a
// folder), forks. (QProcess::start does not; the program starts nothing that way.) Nothing
// when the limits cannot be read.
std::optional<DescriptorLimits> raiseDescriptorLimit(rlim_t goal = kDescriptorLimitGoal);

}  // namespace pellwick

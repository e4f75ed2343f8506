// Process rows for tests of the monitor: a row whose kernel identity was verified carries
// the pid, owner, parent and path of that identity, as the sampler attaches it.
#pragma once

#include "core/process_instance.h"
#include "core/process_sample.h"

#include <QString>

#include <utility>

namespace pellwick::testing {

inline ProcessSample verifiedSample(const ProcessInstance& instance, QString name, double cpuPercent = 0,
                                    QString state = QStringLiteral("S"))
{
    ProcessSample s;
    s.pid = instance.pid;
    s.parentPID = instance.parentPID;
    s.userID = instance.userID;
    s.cpuPercent = cpuPercent;
    s.state = std::move(state);
    s.name = std::move(name);
    s.executablePath = instance.executablePath;
    s.instance = instance;
    return s;
}

}  // namespace pellwick::testing

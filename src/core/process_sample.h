// One row of a process snapshot: what the process list gives for a process (ps's columns),
// its executable path and, when verified, its kernel identity.
#pragma once

#include "core/process_instance.h"

#include <QString>

#include <optional>

namespace pellwick {

struct ProcessSample {
    qint32 pid = 0;
    qint32 parentPID = 0;
    quint32 userID = 0;
    double cpuPercent = 0;
    double elapsedSeconds = 0;
    QString state;
    QString name;
    QString executablePath;
    std::optional<ProcessInstance> instance;

    qint32 id() const { return pid; }
    // The text the ignore list and the rules refer to: the path, or the name without one.
    QString identity() const { return executablePath.isEmpty() ? name : executablePath; }

    // Floats compare as numbers: 0 equals -0, NaN equals nothing.
    bool operator==(const ProcessSample&) const = default;
};

size_t qHash(const ProcessSample& sample, size_t seed = 0);

}  // namespace pellwick

// The kernel identity of one process lifetime: a pid names a process only until it
// exits, so the owner, parent, exact start time and executable travel with it.
#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <optional>

namespace pellwick {

struct ProcessInstance {
    qint32 pid = 0;
    quint32 userID = 0;
    qint32 parentPID = 0;
    quint64 startSeconds = 0;
    quint64 startMicroseconds = 0;
    QString executablePath;

    bool operator==(const ProcessInstance&) const = default;

    // Reads the identity of `pid` through the installed process kernel (see
    // platform/process_kernel.h); nothing when it cannot be verified.
    static std::optional<ProcessInstance> read(qint32 pid);
};

size_t qHash(const ProcessInstance& instance, size_t seed = 0);

}  // namespace pellwick

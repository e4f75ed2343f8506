// What the program reads of other processes from the kernel (/proc on Linux).
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace pellwick {

// One consistent reading of a process, taken from one open /proc/<pid> directory.
struct KernelProcessRecord {
    qint32 pid = 0;
    qint32 parentPID = 0;
    quint32 userID = 0;            // effective uid
    quint64 startSeconds = 0;      // since the epoch
    quint64 startMicroseconds = 0;
    quint64 cpuTicks = 0;          // utime + stime, in clock ticks
    QString executablePath;        // empty when the kernel gives none
};

class ProcessKernel {
public:
    virtual ~ProcessKernel() = default;
    // Nothing for pids of 1 or less, threads, vanished processes and unreadable records.
    virtual std::optional<KernelProcessRecord> read(qint32 pid) const = 0;
    // The executable path of `pid`, or "" when the kernel gives none.
    virtual QString executablePath(qint32 pid) const = 0;
    virtual double ticksPerSecond() const = 0;

    // The kernel the running program reads; tests install their own.
    static ProcessKernel& shared();
    static void install(ProcessKernel* kernel);
};

}  // namespace pellwick

// What the program reads of other processes from the kernel (/proc on Linux).
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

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
    quint64 startTicks = 0;        // clock ticks after boot, on the clock of secondsSinceBoot()
    QString name;                  // the kernel's own short name, decoded as UTF-8
    QString state;                 // one letter: R, S, D, Z, ...
    bool fresh = true;             // false: carried over from an earlier pass, not read in this one
};

class ProcessKernel {
public:
    virtual ~ProcessKernel() = default;
    // Nothing for pids of 1 or less, threads, vanished processes and unreadable records.
    virtual std::optional<KernelProcessRecord> read(qint32 pid) const = 0;
    // The executable path of `pid`, or "" when the kernel gives none.
    virtual QString executablePath(qint32 pid) const = 0;
    virtual double ticksPerSecond() const = 0;

    // Every process in one pass, in the kernel's order. False, with the reason in `error`,
    // when the process list cannot be read at all; here by default.
    virtual bool list(std::vector<KernelProcessRecord>& records, QString& error) const;
    // The clock that startTicks counts on: seconds since boot, suspended time included.
    virtual double secondsSinceBoot() const;

    // The kernel the running program reads; tests install their own.
    static ProcessKernel& shared();
    static void install(ProcessKernel* kernel);
};

}  // namespace pellwick

// ProcessKernel over /proc (or a fixture tree laid out like it).
#pragma once

#include "platform/process_kernel.h"

#include <QByteArray>

#include <mutex>
#include <optional>
#include <unordered_map>

#include <dirent.h>

namespace pellwick {

class ProcProcessKernel : public ProcessKernel {
public:
    explicit ProcProcessKernel(QByteArray root = "/proc", double ticksPerSecond = 0 /* 0: sysconf */);
    ~ProcProcessKernel() override;
    ProcProcessKernel(const ProcProcessKernel&) = delete;
    ProcProcessKernel& operator=(const ProcProcessKernel&) = delete;

    std::optional<KernelProcessRecord> read(qint32 pid) const override;
    QString executablePath(qint32 pid) const override;
    double ticksPerSecond() const override { return ticksPerSecond_; }
    // One pass over the process folders that reads only each process's stat file; the
    // owner and the executable are read once per lifetime (pid, start time), again when
    // the process's name changes, which an exec does, and on every pass while the process
    // is a few seconds young. Under the kernel's own /proc a process's stat file stays open
    // from one pass to the next and is read again from its start (a third of the cost of
    // opening it anew), up to a budget of descriptors below the process's limit.
    // A kernel thread whose CPU time did not grow between its last two readings is resting:
    // it is read on one pass in `restingStride` (spread over the passes by pid) and listed
    // on the others as last read, marked not fresh. A new folder for its pid, or any CPU
    // time at a reading, has it read on every pass again.
    bool list(std::vector<KernelProcessRecord>& records, QString& error) const override;
    static constexpr quint64 restingStride = 4;

    // Stat files held open between passes; for tests.
    size_t openStatFiles() const;
    // The most it may hold open: about half the descriptors the process may open, at most 8192.
    size_t statFileBudget() const { return statFileBudget_; }

    // Pure parsers, exposed for tests. The name in `stat` may hold blanks, ')' and line
    // breaks, so fields are read after the last ')'.
    struct StatFields {
        QByteArray name;  // the bytes between the parentheses
        char state = '?';
        qint32 parentPID = 0;
        quint64 utime = 0;
        quint64 stime = 0;
        quint64 startTicks = 0;  // since boot
        quint64 flags = 0;       // the kernel's flags of the task
        // A thread of the kernel's own: it runs no program and so never execs, but a
        // worker renames itself whenever it takes up other work.
        bool kernelThread() const { return (flags & 0x00200000u) != 0; }
    };
    static std::optional<StatFields> parseStat(QByteArrayView text);
    struct StatusFields {
        qint32 tgid = -1;
        quint32 effectiveUid = 0;
    };
    static std::optional<StatusFields> parseStatus(const QByteArray& text);
    static std::optional<quint64> parseBootTime(const QByteArray& procStat);

private:
    std::optional<quint64> bootTime() const;
    KernelProcessRecord record(qint32 pid, const StatFields& stat, quint64 boot, quint32 userID, QString path,
                               QString name) const;

    // What cannot change within one lifetime short of an exec.
    struct Lifetime {
        quint64 startTicks = 0;
        QByteArray rawName;
        QString name;
        quint32 userID = 0;
        QString executablePath;
        quint64 pass = 0;
        int statFd = -1;  // the process's stat file, kept open between passes
        StatFields last;           // as last read
        quint64 folderInode = 0;   // of the process's folder, as the listing gives it
        bool resting = false;      // a kernel thread that used no CPU between its last two readings
    };
    void closeStatFile(Lifetime& lifetime) const;
    mutable std::mutex listLock_;  // the loop's sampling and a quit request may list at once
    mutable DIR* listDir_ = nullptr;
    mutable std::unordered_map<qint32, Lifetime> lifetimes_;
    mutable quint64 pass_ = 0;
    mutable size_t openStatFiles_ = 0;
    size_t statFileBudget_ = 0;  // 0 outside the kernel's /proc: a fixture's files are read anew

    QByteArray root_;
    double ticksPerSecond_;
    mutable std::once_flag bootOnce_;
    mutable std::optional<quint64> bootTime_;
};

}  // namespace pellwick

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
    // it is read on one pass in `restingStride` (spread over the passes by pid), or in
    // `quietRestingStride` while loadavg counts no runnable task but the reading one, and
    // listed on the others as last read, marked not fresh. A new folder for its pid, or any
    // CPU time at a reading, has it read on every pass again.
    // Under the kernel's own /proc of this process's pid namespace, a pass after a good one
    // need not list the folder: pids are handed out in rising order, so the processes are
    // the known ones and those among the pids handed out since (the newest is in loadavg),
    // each asked of the kernel. The folder is listed again when the count went back
    // (wrapped), when more than `probeLimit` pids were handed out, and after a failed pass.
    // A resting kernel thread that ended is then noticed at its next reading.
    bool list(std::vector<KernelProcessRecord>& records, QString& error) const override;
    // Eight passes are 24 s at the default interval: a kernel thread that wakes is seen by then,
    // and most of a pass's reads go to the hundred or so resting threads of an idle machine.
    static constexpr quint64 restingStride = 8;
    // A thread that woke to work hard is runnable at the start of most passes, which then
    // take the stride above; one that wakes for a little work in a quiet while is seen within
    // 32 passes (96 s at the default interval). A pass without loadavg (a fixture) takes the
    // stride above.
    static constexpr quint64 quietRestingStride = 32;
    static quint64 restingStrideFor(std::optional<qint64> runnable);
    static constexpr qint64 probeLimit = 128;  // asking for more costs more than a listing

    // Stat files held open between passes, and passes that listed the folder; for tests.
    size_t openStatFiles() const;
    quint64 folderListings() const;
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
    // From loadavg: the newest pid handed out (its last field), and the tasks runnable at the
    // moment of reading (the count before the '/'); each none when it does not read.
    struct LoadLine {
        std::optional<qint32> newestPid;
        std::optional<qint64> runnable;
    };
    static LoadLine parseLoadavg(QByteArrayView loadavg);

private:
    // parseStat without copying the name: `name` is set to the bytes within `text`, and the
    // result's own name is left empty.
    static std::optional<StatFields> parseStatNumbers(QByteArrayView text, QByteArrayView& name);
    std::optional<quint64> bootTime() const;

    // One pass's shared state and buffers.
    struct Pass {
        int rootfd;
        quint64 number;
        quint64 boot;
        double youngTicks;
        double nowTicks;
        quint64 restingStride;
        std::vector<KernelProcessRecord>& records;
        char path[32] = {};
        char text[4096] = {};
    };
    LoadLine loadLine() const;  // none without loadavg
    // Whether this pass may take the known pids and those handed out since instead of a listing.
    bool newPidsSince(std::optional<qint32> newest) const;
    bool visitListed(Pass& pass, QString& error) const;
    bool visitKnownAndNew(Pass& pass, qint32 newest, QString& error) const;
    // False when the kernel says `pid` is no process (now): it ended, or is a thread.
    static bool mayLeadProcess(qint32 pid);
    // Reads one process into the pass; `folderInode` as the listing gave it, none without one.
    // False, with the reason, when the pass cannot go on.
    bool visit(Pass& pass, qint32 pid, std::optional<quint64> folderInode, QString& error) const;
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
        StatFields last;           // as last read, its name left empty (rawName holds it)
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
    int loadFd_ = -1;            // loadavg, under the kernel's /proc of this pid namespace only
    mutable std::optional<qint32> newestPidSeen_;  // as read before the last good pass
    mutable quint64 folderListings_ = 0;

    QByteArray root_;
    double ticksPerSecond_;
    mutable std::once_flag bootOnce_;
    mutable std::optional<quint64> bootTime_;
};

}  // namespace pellwick

// One snapshot of every process: /bin/ps for the list, the kernel for each process's
// identity, path and CPU time.
//
// ps on Linux prints %cpu as the average over the process's whole life, which would let
// a process idle for a day spin unnoticed and one that spun and went idle be quit while
// idle. Each row's cpuPercent is therefore replaced with the share of one core used since
// the previous sample of the same process lifetime (pid and start time), and its name
// with the kernel's own, which ps under the C locale escapes byte by byte.
//
// The monitor samples through KernelProcessSampler, which reads the kernel's process list
// itself; this one stays as the other way to the same rows.
#pragma once

#include "core/process_sample.h"
#include "monitor/cpu_share_book.h"
#include "platform/process_kernel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace pellwick {

struct SamplingError {
    enum class Kind {
        launch,  // ps could not be started; `message` is the system's error text
        failed,  // the listing failed; `message` is what ps wrote to its standard error, or
                 // why the kernel's process list could not be read
    };
    Kind kind = Kind::failed;
    QString message;

    // The text the user reads.
    QString errorDescription() const;
    bool operator==(const SamplingError&) const = default;
};

struct SamplingResult {
    std::vector<ProcessSample> samples;  // in the order the process list gave them; empty on failure
    std::optional<SamplingError> error;

    bool ok() const { return !error.has_value(); }
};

// What the monitor engine samples through (the kernel's process list or a ps run); tests
// script it.
class ProcessSampling {
public:
    virtual ~ProcessSampling() = default;
    // Blocks until the whole list has been read. Safe to call from any thread, also
    // concurrently.
    virtual SamplingResult sample() = 0;
};

// How ps is run; tests point it at a stand-in.
struct PsCommand {
    QByteArray program = "/bin/ps";
    QList<QByteArray> arguments{"-axo", "pid=,ppid=,uid=,%cpu=,etime=,state=,ucomm="};
    QList<QByteArray> environment{"LC_ALL=C", "PATH=/usr/bin:/bin"};
    int timeoutMilliseconds = 10'000;
};

class ProcessSampler : public ProcessSampling {
public:
    // `kernel` defaults to the shared one.
    explicit ProcessSampler(ProcessKernel* kernel = nullptr, PsCommand command = {});

    SamplingResult sample() override;

    // Rows that parse, in order, with no path and no instance.
    static std::vector<ProcessSample> parse(const QString& output);
    // [[dd-]hh:]mm:ss, read leniently; never fails.
    static double parseElapsed(const QString& text);
    QString executablePath(qint32 pid) const;

    // The output of one ps run, or its failure. Exposed for tests.
    struct RunOutput {
        QByteArray standardOutput;
        std::optional<SamplingError> error;
    };
    RunOutput runPs() const;

    // Reads two pipes to their ends together until `timeoutMilliseconds` have passed.
    // Exposed for tests.
    struct Drained {
        enum class Outcome { ended, timedOut, readError };
        Outcome outcome = Outcome::ended;
        QByteArray standardOutput;
        QByteArray standardError;  // at most 1 MiB is kept
        int error = 0;             // with readError: what the failing read said
    };
    static Drained drain(int outputFd, int errorFd, int timeoutMilliseconds);

    // Replaces the ps figures with each process's recent CPU share and its name with the
    // kernel's. `now` is the kernel's secondsSinceBoot(). Exposed for tests with a scripted
    // kernel.
    void completeRows(std::vector<ProcessSample>& rows, double now);

private:
    ProcessKernel* kernel_;
    PsCommand command_;
    CpuShareBook shares_;  // the loop and a quit request may sample at once: it locks
};

}  // namespace pellwick

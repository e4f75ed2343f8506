// One snapshot of every process: /bin/ps for the list, the kernel for each process's
// identity, path and CPU time.
//
// ps on Linux prints %cpu as the average over the process's whole life, which would let
// a process idle for a day spin unnoticed and one that spun and went idle be quit while
// idle. Each row's cpuPercent is therefore replaced with the share of one core used since
// the previous sample of the same process lifetime (pid and start time).
#pragma once

#include "core/process_sample.h"
#include "platform/clock.h"
#include "platform/process_kernel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pellwick {

struct SamplingError {
    enum class Kind {
        launch,  // ps could not be started; `message` is the system's error text
        failed,  // ps ended with a failure; `message` is what it wrote to its standard error
    };
    Kind kind = Kind::failed;
    QString message;

    // The text the user reads.
    QString errorDescription() const;
    bool operator==(const SamplingError&) const = default;
};

struct SamplingResult {
    std::vector<ProcessSample> samples;  // in the order ps printed them; empty on failure
    std::optional<SamplingError> error;

    bool ok() const { return !error.has_value(); }
};

// What the monitor engine samples through; tests script it.
class ProcessSampling {
public:
    virtual ~ProcessSampling() = default;
    // Blocks until ps has finished. Safe to call from any thread, also concurrently.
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
    // `kernel` and `clock` default to the shared ones.
    explicit ProcessSampler(ProcessKernel* kernel = nullptr, Clock* clock = nullptr, PsCommand command = {});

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

    // Replaces the ps figures with each process's recent CPU share. `now` is monotonic
    // seconds. Exposed for tests with a scripted kernel.
    void completeRows(std::vector<ProcessSample>& rows, double now);

private:
    struct Baseline {
        quint64 ticks = 0;
        double at = 0;      // monotonic seconds
        double share = 0;   // the figure last given for this lifetime
        quint64 generation = 0;
    };
    using LifetimeKey = std::tuple<qint32, quint64, quint64>;  // pid, start seconds, start microseconds

    double shareFor(const LifetimeKey& key, quint64 ticks, double elapsedSeconds, double now);

    ProcessKernel* kernel_;
    Clock* clock_;
    PsCommand command_;

    std::mutex lock_;  // guards the baselines: the loop and a quit request may sample at once
    std::map<LifetimeKey, Baseline> baselines_;
    quint64 generation_ = 0;
};

}  // namespace pellwick

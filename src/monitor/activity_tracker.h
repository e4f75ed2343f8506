// The last moment each application was in front, so that the program the user works
// with, and the ones used a short while ago, are spared.
#pragma once

#include "core/process_sample.h"
#include "platform/clock.h"
#include "platform/foreground_source.h"
#include "platform/process_kernel.h"

#include <QSet>
#include <QtGlobal>

#include <map>
#include <optional>
#include <vector>

namespace pellwick {

class ActivityTracker {
public:
    // Stamps the process in front now. `kernel` tells when a stamped process has ended
    // (it defaults to the shared one); `clock` gives the stamps' time.
    ActivityTracker(ForegroundSource& source, Clock& clock, ProcessKernel* kernel = nullptr);
    ~ActivityTracker();
    ActivityTracker(const ActivityTracker&) = delete;
    ActivityTracker& operator=(const ActivityTracker&) = delete;

    // False where no foreground source exists: then nothing may be quit automatically.
    bool isAvailable() const;
    // The pid of the application in front, when known.
    std::optional<qint32> frontmostPID() const;

    // `now` minus the pid's stamp, or nothing when it has none.
    std::optional<double> secondsSinceForegroundUse(qint32 pid, double now) const;
    // Pids whose stamp is less than `within` seconds before `now` (NaN gives none).
    // Forgets first the stamps of processes that have ended (see forgetEnded).
    QSet<qint32> recentlyUsedPIDs(double within, double now, const std::vector<ProcessSample>& living = {});

    // The source reported a change: the application left and the one now in front are
    // both stamped, so leaving an application counts as its last use.
    void activeProcessChanged();
    // The process ended: its stamp goes.
    void processEnded(qint32 pid);
    // Drops the stamps of processes that have ended or whose pid now names another process.
    // A process list just taken answers for the pids it names with their lifetime; the kernel
    // is asked about the others, so a process started since the list was taken keeps its stamp.
    void forgetEnded(const std::vector<ProcessSample>& living = {});

private:
    struct Stamp {
        double at = 0;
        std::optional<std::pair<quint64, quint64>> start;  // the lifetime the stamp belongs to
    };
    void stamp(qint32 pid);
    std::optional<std::pair<quint64, quint64>> startOf(qint32 pid) const;
    std::optional<std::pair<quint64, quint64>> startOf(qint32 pid, const std::vector<ProcessSample>& living) const;

    ForegroundSource& source_;
    Clock& clock_;
    ProcessKernel* kernel_;
    std::optional<qint32> current_;
    std::map<qint32, Stamp> lastForegroundAt_;
};

}  // namespace pellwick

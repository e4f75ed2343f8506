// The program's main loop: samples every process on a timer, keeps each process's time
// above the user's threshold, decides which processes are protected, warns once per long
// spell of heavy use, quits processes under the user's rules, and publishes the sorted
// rows of the CPU panel with the machine's total CPU. Each successful tick ends by handing
// the total to the companion.
#pragma once

#include "core/app_settings.h"
#include "monitor/activity_tracker.h"
#include "monitor/companion_handoff.h"
#include "monitor/monitored_process.h"
#include "monitor/notification_service.h"
#include "monitor/warning_limiter.h"
#include "monitor/kernel_process_sampler.h"
#include "monitor/process_history.h"
#include "monitor/process_sampler.h"
#include "monitor/process_termination_gate.h"
#include "monitor/safety_evaluator.h"
#include "monitor/sampling_dispatcher.h"
#include "platform/clock.h"
#include "platform/foreground_source.h"
#include "platform/notifier.h"
#include "platform/process_kernel.h"
#include "platform/scheduler.h"
#include "platform/signal_sender.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pellwick {

class MonitorEngine : public QObject {
    Q_OBJECT
public:
    // What the engine takes from the machine. Every pointer left empty gets the running
    // program's own: a sampler over the kernel's process list, the system clock, the main thread's timers, the shared
    // kernel and signal sender, a private one-thread sampling pool. Without a foreground
    // source nothing is quit automatically; without a notifier nothing is shown.
    struct Ports {
        ProcessSampling* sampling = nullptr;
        ForegroundSource* foreground = nullptr;
        Notifier* notifier = nullptr;
        Clock* clock = nullptr;
        Scheduler* scheduler = nullptr;
        ProcessKernel* kernel = nullptr;
        SignalSender* signalSender = nullptr;
        ProcessTerminationGate::InstanceReader readInstance;  // empty: ProcessInstance::read
        std::unique_ptr<SamplingDispatcher> dispatcher;
        std::optional<qint32> ownPID;      // empty: this process
        std::optional<quint32> ownUserID;  // empty: this process's real user id
    };

    // Builds the engine and starts its loop at once: the first sampling begins now.
    MonitorEngine(AppSettings& settings, Ports ports, QObject* parent = nullptr);
    explicit MonitorEngine(AppSettings& settings, QObject* parent = nullptr);
    ~MonitorEngine() override;

    // Where the companion's part of each tick goes; none until the program wires it.
    void setCompanionHandoff(CompanionHandoff* handoff) { handoff_ = handoff; }

    const std::vector<MonitoredProcess>& processes() const { return processes_; }
    double totalCPU() const { return totalCPU_; }
    std::optional<double> lastUpdated() const { return lastUpdated_; }  // seconds since the epoch
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    bool isPaused() const { return isPaused_; }

    // (Re)starts the loop; a sampling of an earlier loop that is still running is dropped.
    void start();
    // Stops the loop; rows, total and history stay as they are.
    void pause();

    // The quit path for a row, judged again on a fresh sampling: the user's request, or
    // (automatic) one of the user's rules. Never fails loudly: the result says what happened.
    ProcessTerminationResult terminate(const MonitoredProcess& row, bool automatic = false, bool force = false);

    // One tick over `samples` (in sampling order) at `now`. The loop calls it with each
    // sampling it applies; exposed for tests and measurements.
    void consume(const std::vector<ProcessSample>& samples, double now);

    // The seconds between two samplings: the stored interval, at least 1, at most an
    // hour; a stored value that is not a number counts as 1.
    double loopInterval() const;
    // The longest gap that still continues a process's history: twice the loop interval.
    double maximumGap() const { return 2 * loopInterval(); }

    // The history kept for a pid, if any; for tests.
    std::optional<ProcessHistory> history(qint32 pid) const;

signals:
    void processesChanged();
    void totalCPUChanged(double total);
    void lastUpdatedChanged();
    void errorMessageChanged();
    void isPausedChanged(bool paused);

private:
    // One sampling's rows by pid, sorted once and looked up by halving; a pid listed twice
    // keeps its first row.
    class ByPID {
    public:
        explicit ByPID(const std::vector<ProcessSample>& samples);
        const ProcessSample* find(qint32 pid) const;

    private:
        std::vector<std::pair<qint32, const ProcessSample*>> rows_;
    };

    void refresh(quint64 generation);
    void samplingFinished(quint64 generation, SamplingResult result);
    void scheduleNext(quint64 generation);
    void cancelSleep();
    void handOff(double total, double now);
    void setErrorMessage(std::optional<QString> message);

    SafetyDecision currentSafety(const ProcessSample& sample, const ByPID& byPID, std::optional<qint32> frontmostPID,
                                 const QSet<qint32>& recentPIDs, double now) const;
    SafetySettings safetySettings() const;

    AppSettings& settings_;
    std::unique_ptr<ProcessSampling> ownSampler_;
    std::unique_ptr<ForegroundSource> ownForeground_;
    std::unique_ptr<Notifier> ownNotifier_;
    ProcessSampling& sampling_;
    Clock& clock_;
    Scheduler& scheduler_;
    SignalSender* signalSender_;
    ProcessTerminationGate::InstanceReader readInstance_;
    qint32 ownPID_;
    quint32 ownUserID_;
    CompanionHandoff* handoff_ = nullptr;

    ActivityTracker activity_;
    SafetyEvaluator safetyEvaluator_;
    NotificationService notifications_;
    WarningLimiter warnings_;

    std::vector<MonitoredProcess> processes_;
    double totalCPU_ = 0;
    std::optional<double> lastUpdated_;
    std::optional<QString> errorMessage_;
    bool isPaused_ = false;
    std::unordered_map<qint32, ProcessHistory> history_;

    // Each start() and pause() begins a new generation; a sampling result of an older one
    // is stale and is dropped when it arrives.
    quint64 generation_ = 0;
    std::optional<TaskId> sleepTask_;
    bool delayedSampling_ = false;  // the next sampling waits in the dispatcher

    // Last: destroyed first, so a sampling still running ends before anything it uses.
    std::unique_ptr<SamplingDispatcher> dispatcher_;
};

}  // namespace pellwick

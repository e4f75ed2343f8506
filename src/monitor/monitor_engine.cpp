// The program's main loop: sampling, heavy-use warnings, protection and automatic quitting,
// and the published rows; for the CPU panel, the tray, her window and the application.
#include "monitor/monitor_engine.h"

#include "core/localization.h"

#include <algorithm>
#include <cmath>

#include <unistd.h>

namespace pellwick {

namespace {

// Where the desktop gives no way to know the active window.
class NoForegroundSource : public ForegroundSource {
public:
    bool isAvailable() const override { return false; }
    std::optional<qint32> activeProcess() const override { return std::nullopt; }
};

// Used when Ports carries no notifier. NotificationService holds a reference, so it needs a real
// object, and this one drops each post.
class SilentNotifier : public Notifier {
public:
    void post(const QString&, const QString&, const QString&) override {}
};

// Compared strictly, so after a request at 1000 the next may go out only past 1300. The stamp
// lives in the process's history, which a successful request erases, so this spacing holds back
// repeats after a failed one.
constexpr double automaticRequestSpacing = 300;  // seconds between automatic requests for one process
constexpr double longestLoopInterval = 3600;

// Gives back `given`, or builds a default with make() and leaves it in `own`, which keeps it alive
// for the reference the caller binds. `own` must already be constructed, so the own* members are
// declared before the members that use them.
template <typename T>
T* orOwn(T* given, std::unique_ptr<T>& own, auto make)
{
    if (given)
        return given;
    own = make();
    return own.get();
}

bool sameRule(const std::optional<AutoTerminationRule>& a, const std::optional<AutoTerminationRule>& b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

// Rows with a larger share first, then longer above the threshold; NaN sorts last.
double sortKey(double v)
{
    // NaN compares false with everything, which would break the strict ordering std::stable_sort
    // requires. As minus infinity it gets a definite place at the end.
    return std::isnan(v) ? -std::numeric_limits<double>::infinity() : v;
}

}  // namespace

// Members are built in the order the header declares them, not in the order written here.
// ownSampler_ must stay declared before sampling_: the lambda fills it while sampling_ is being
// bound, and constructing it later would wipe the pointer again.
MonitorEngine::MonitorEngine(AppSettings& settings, Ports ports, QObject* parent)
    : QObject(parent),
      settings_(settings),
      sampling_(*(ports.sampling ? ports.sampling : [&]() -> ProcessSampling* {
          ownSampler_ = std::make_unique<KernelProcessSampler>(ports.kernel);
          return ownSampler_.get();
      }())),
      clock_(ports.clock ? *ports.clock : static_cast<Clock&>(SystemClock::shared())),
      scheduler_(ports.scheduler ? *ports.scheduler : static_cast<Scheduler&>(TimerScheduler::shared())),
      signalSender_(ports.signalSender),
      readInstance_(std::move(ports.readInstance)),
      ownPID_(ports.ownPID.value_or(static_cast<qint32>(::getpid()))),
      ownUserID_(ports.ownUserID.value_or(static_cast<quint32>(::getuid()))),
      activity_(*orOwn<ForegroundSource>(ports.foreground, ownForeground_,
                                         [] { return std::make_unique<NoForegroundSource>(); }),
                clock_, ports.kernel),
      safetyEvaluator_(ownUserID_, ownPID_),
      notifications_(*orOwn<Notifier>(ports.notifier, ownNotifier_, [] { return std::make_unique<SilentNotifier>(); }),
                     clock_),
      dispatcher_(ports.dispatcher ? std::move(ports.dispatcher) : std::make_unique<PoolSamplingDispatcher>())
{
    // Asked here only: turning notifications on later needs no new permission on this desktop.
    if (settings_.notificationsEnabled())
        notifications_.requestAuthorization();
    // Must stay last: it hands a sampling to dispatcher_, and the result comes back into members
    // that all have to exist by then.
    start();
}

MonitorEngine::MonitorEngine(AppSettings& settings, QObject* parent) : MonitorEngine(settings, Ports{}, parent) {}

MonitorEngine::~MonitorEngine()
{
    // The timer callback captures `this`, and the scheduler may be the shared one that outlives
    // the engine, so a pending sleep has to be cancelled here.
    cancelSleep();
}

double MonitorEngine::loopInterval() const
{
    const double stored = settings_.samplingInterval();
    // std::clamp would hand NaN straight back, since its comparisons all fail. Other values are
    // bounded below: 0.2 gives 1, 5000 and infinity give 3600.
    if (std::isnan(stored))
        return 1;
    return std::clamp(stored, 1.0, longestLoopInterval);
}

std::optional<ProcessHistory> MonitorEngine::history(qint32 pid) const
{
    const auto it = history_.find(pid);
    if (it == history_.end())
        return std::nullopt;
    return it->second;
}

// The loop

void MonitorEngine::start()
{
    // Also works on a running loop: the waiting tick is cancelled, and the raised generation makes
    // a sampling already under way stale. isPaused_ has to be cleared before refresh(), which
    // returns at once while it is set.
    cancelSleep();
    const quint64 generation = ++generation_;
    isPaused_ = false;
    emit isPausedChanged(false);
    refresh(generation);  // the first sample is taken at once
}

void MonitorEngine::pause()
{
    cancelSleep();
    // Cancelling the sleep does not stop a sampling already running, so the new generation marks
    // its result as stale. The kept histories still age: with a 5 s interval, a next sampling more
    // than 10 s after the last one starts every record afresh.
    ++generation_;
    isPaused_ = true;
    emit isPausedChanged(true);
}

void MonitorEngine::cancelSleep()
{
    // The next tick waits either in the scheduler or in the dispatcher, depending on which way
    // scheduleNext() took. Both are checked, so callers need not know which.
    if (sleepTask_) {
        scheduler_.cancel(*sleepTask_);
        sleepTask_.reset();
    }
    if (delayedSampling_) {
        dispatcher_->cancelDelayed();
        delayedSampling_ = false;
    }
}

void MonitorEngine::refresh(quint64 generation)
{
    if (isPaused_)
        return;
    // The generation is captured by value, so the result carries the number of the loop that asked
    // for it, whatever generation_ has become when it arrives.
    dispatcher_->dispatch(sampling_, [this, generation](SamplingResult result) {
        samplingFinished(generation, std::move(result));
    });
}

void MonitorEngine::samplingFinished(quint64 generation, SamplingResult result)
{
    const bool current = generation == generation_ && !isPaused_;
    if (result.ok()) {
        if (!current)
            return;  // arrived after pause() or a restart
        // The tick is dated when its result arrives, not when the sampling began, so the seconds
        // counted in the histories run from one arrival to the next.
        consume(result.samples, clock_.now());
        setErrorMessage(std::nullopt);
    } else {
        // Even when paused meanwhile: the failure is shown and every count starts over.
        setErrorMessage(result.error->errorDescription());
        // Clearing also forgets which warnings were sent and when the last automatic request was
        // made, so the next good sampling starts each process from zero.
        history_.clear();
        if (!current)
            return;
    }
    // Reached after a failure too, so one bad sampling does not end the loop. The wait starts only
    // once this tick is done, so ticks lie further apart than the interval by the time sampling
    // takes; maximumGap() of two intervals leaves room for that.
    scheduleNext(generation);
}

void MonitorEngine::scheduleNext(quint64 generation)
{
    cancelSleep();
    // Where the sampling thread can time the next sampling itself, the main thread sleeps
    // through to its result: one wake-up a tick instead of two.
    if (dispatcher_->dispatchAfter(loopInterval(), sampling_, [this, generation](SamplingResult result) {
            // A late result from an older loop must not clear the flag, because by then it may
            // stand for the newer loop's waiting sampling, which cancelSleep() would no longer
            // cancel.
            if (generation == generation_)
                delayedSampling_ = false;
            samplingFinished(generation, std::move(result));
        })) {
        delayedSampling_ = true;
        return;
    }
    // The fallback when dispatchAfter() declines: the timer only wakes the engine, and refresh()
    // then dispatches the sampling. The task id is dropped first because it has already fired and
    // must not be cancelled later.
    sleepTask_ = scheduler_.schedule(loopInterval(), [this, generation]() {
        sleepTask_.reset();
        if (generation == generation_)
            refresh(generation);
    });
}

void MonitorEngine::setErrorMessage(std::optional<QString> message)
{
    errorMessage_ = std::move(message);
    // Emitted even when the message is unchanged, so listeners hear it on every successful tick as
    // well.
    emit errorMessageChanged();
}

// The tick

MonitorEngine::ByPID::ByPID(const std::vector<ProcessSample>& samples)
{
    // Only pointers into `samples` are kept, so that vector must outlive this index and must not
    // be changed meanwhile.
    rows_.reserve(samples.size());
    for (const ProcessSample& sample : samples)
        rows_.emplace_back(sample.pid, &sample);
    // Stable, so that of one pid listed twice the first row comes first and stays.
    std::stable_sort(rows_.begin(), rows_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    rows_.erase(std::unique(rows_.begin(), rows_.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                rows_.end());
}

const ProcessSample* MonitorEngine::ByPID::find(qint32 pid) const
{
    // Finds the first row whose pid is not below the wanted one. That may be a higher pid or the
    // end, hence the check before returning.
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), pid,
                                     [](const auto& row, qint32 wanted) { return row.first < wanted; });
    return it != rows_.end() && it->first == pid ? it->second : nullptr;
}

SafetySettings MonitorEngine::safetySettings() const
{
    AppSettings* settings = &settings_;
    return SafetySettings{[settings](const ProcessSample& s) { return settings->isIgnored(s); },
                          settings_.recentUseProtection()};
}

// Judges a process by itself first, then by its parents. The caller passes the foreground and
// recent pids, so every row of one tick is measured against the same state.
SafetyDecision MonitorEngine::currentSafety(const ProcessSample& sample, const ByPID& byPID,
                                            std::optional<qint32> frontmostPID, const QSet<qint32>& recentPIDs,
                                            double now) const
{
    const SafetySettings settings = safetySettings();
    if (safetyEvaluator_.onSystemList(sample))
        return safetyEvaluator_.evaluate(sample, settings, activity_, frontmostPID, now, false, false);

    // The parent chain, nearest first: at most 64 pids, a loop ends at its first repeated pid.
    const QList<qint32> ancestors = ancestorPIDs(sample.pid, [&byPID](qint32 pid) -> std::optional<qint32> {
        if (const ProcessSample* row = byPID.find(pid))
            return row->parentPID;
        return std::nullopt;
    });
    // True when the active window's process is a parent at some depth: with terminal 100 in front,
    // shell 200 under it and job 300 under that, job 300 has ancestors 200 and 100 and counts as
    // related.
    const bool relatedToForeground = frontmostPID && ancestors.contains(*frontmostPID);
    bool relatedToRecentUse = false;
    for (qint32 pid : recentPIDs)
        if (ancestors.contains(pid)) {
            relatedToRecentUse = true;
            break;
        }

    SafetyDecision decision = safetyEvaluator_.evaluate(sample, settings, activity_, frontmostPID, now,
                                                        relatedToForeground, relatedToRecentUse);
    if (decision.blocksAutomaticTermination)
        return decision;

    // A child of a player, a remote session or a build is spared from automatic quitting.
    for (qint32 pid : ancestors) {
        const ProcessSample* row = byPID.find(pid);
        if (!row)
            continue;
        // The ancestor is judged with both relation flags off. Only three kinds pass down to the
        // child; the nearest ancestor with one of them decides, and the child is then blocked from
        // automatic quitting but not from the user's own request.
        const SafetyDecision inherited =
            safetyEvaluator_.evaluate(*row, settings, activity_, frontmostPID, now, false, false);
        if (inherited.kind == ProtectionKind::audio || inherited.kind == ProtectionKind::remoteAccess ||
            inherited.kind == ProtectionKind::development)
            return SafetyDecision{inherited.kind, L("보호 중인 앱에 속한 프로세스입니다. ", inherited.reason), true, false};
    }
    return decision;
}

void MonitorEngine::consume(const std::vector<ProcessSample>& samples, double now)
{
    const std::optional<qint32> frontmostPID = activity_.frontmostPID();
    const ByPID byPID(samples);
    const QSet<qint32> recentPIDs = activity_.recentlyUsedPIDs(settings_.recentUseProtection(), now, samples);
    std::vector<MonitoredProcess> rows;

    const double gap = maximumGap();
    const double cpuThreshold = settings_.cpuThreshold();
    const double requiredDuration = settings_.requiredDuration();

    for (const ProcessSample& sample : samples) {
        if (sample.pid == ownPID_)
            continue;  // counted in the total, never listed

        const auto stored = history_.find(sample.pid);
        // Works on a copy, which reaches history_ only when stored below. A new process, a reused
        // pid or too long a gap gives a blank record.
        ProcessHistory record = ProcessHistory::continuing(
            stored == history_.end() ? std::nullopt : std::optional<ProcessHistory>(stored->second), sample, now, gap);
        // A blank record has lastSampleAt equal to now, so its first tick adds nothing: above the
        // threshold at 0, 5 and 10 s, the count reads 0, 5, 10.
        const double elapsed = now - record.lastSampleAt;

        const std::optional<AutoTerminationRule> rule = settings_.rule(sample);
        // A changed, added or removed rule restarts only the rule's own count; the warning count
        // and the background time carry on. meets() requires appliedRule to equal the rule, so it
        // is updated here first.
        if (!sameRule(rule, record.appliedRule)) {
            record.secondsAboveRuleThreshold = 0;
            record.appliedRule = rule;
        }
        const double step = elapsed >= 0 ? elapsed : 0;  // NaN gives 0 too

        // The whole step is credited to the current reading. One reading below the threshold, or
        // NaN, ends the spell and allows a new warning for the next one.
        if (sample.cpuPercent >= cpuThreshold) {
            record.secondsAboveThreshold += step;
        } else {
            record.secondsAboveThreshold = 0;
            record.notificationSent = false;
        }
        if (rule && sample.cpuPercent >= rule->cpuThreshold)
            record.secondsAboveRuleThreshold += step;
        else
            record.secondsAboveRuleThreshold = 0;
        record.lastSampleAt = now;

        const SafetyDecision safety = currentSafety(sample, byPID, frontmostPID, recentPIDs, now);
        // Background time must be unbroken: a single tick under protection sets it back to zero.
        if (safety.blocksAutomaticTermination)
            record.observedBackgroundSeconds = 0;
        else
            record.observedBackgroundSeconds += step;

        const bool ignored = settings_.isIgnored(sample);
        const bool ready = rule && record.meets(*rule, sample) && !ignored && !safety.blocksAutomaticTermination;
        const MonitoredProcess row{sample, record.secondsAboveThreshold, safety, ignored, rule.has_value(), ready};

        if (record.secondsAboveThreshold >= requiredDuration && !ignored && !record.notificationSent) {
            if (!settings_.notificationsEnabled()) {
                record.notificationSent = true;  // turning them on later does not warn late
            } else {
                // The limiter is asked by program identity, not pid, so several processes of one
                // program can share a warning. Those marked as sent without a post stay quiet
                // until their spell ends.
                switch (warnings_.ask(sample.identity(), now)) {
                case WarningLimiter::Verdict::show:
                    notifications_.notifyCandidate(sample.pid, sample.name, record.secondsAboveThreshold);
                    record.notificationSent = true;
                    break;
                case WarningLimiter::Verdict::sameProgramShown:
                    record.notificationSent = true;
                    break;
                case WarningLimiter::Verdict::tooMany:
                    break;  // asked again on the next tick
                }
            }
        }

        if (ready && (!record.lastAutomaticActionAt || now - *record.lastAutomaticActionAt > automaticRequestSpacing)) {
            // Stamped before the attempt, so a refused request also waits out the spacing. The
            // record is stored first because terminate() reads history_ itself and would otherwise
            // judge the rule on last tick's counts.
            record.lastAutomaticActionAt = now;
            history_[sample.pid] = record;
            if (terminate(row, true, false).isSuccess())
                continue;  // the quit path has dropped the pid's history
        }

        // Skipped after a successful request, since storing would bring back the history
        // terminate() just erased. Processes below 1 percent are still tracked here even though
        // they get no row, unless they have time above the threshold.
        history_[sample.pid] = record;
        if (sample.cpuPercent >= 1 || record.secondsAboveThreshold > 0)
            rows.push_back(row);
    }

    // Its own pid never gets a history: every other one listed is kept.
    std::erase_if(history_, [&](const auto& entry) { return !byPID.find(entry.first); });

    std::stable_sort(rows.begin(), rows.end(), [](const MonitoredProcess& a, const MonitoredProcess& b) {
        const double ca = sortKey(a.sample.cpuPercent), cb = sortKey(b.sample.cpuPercent);
        if (ca != cb)
            return ca > cb;
        return sortKey(a.secondsAboveThreshold) > sortKey(b.secondsAboveThreshold);
    });
    processes_ = std::move(rows);
    // Listeners to this signal still read the previous total and update time; both are set further
    // down.
    emit processesChanged();

    // Sums the whole sampling, including this program, processes too quiet for a row and any just
    // asked to quit, so it can exceed the sum of the published rows.
    double total = 0;
    for (const ProcessSample& sample : samples)
        if (std::isfinite(sample.cpuPercent))  // one unreadable figure must not poison the total
            total += sample.cpuPercent;
    totalCPU_ = total;
    emit totalCPUChanged(totalCPU_);

    lastUpdated_ = now;
    emit lastUpdatedChanged();

    handOff(totalCPU_, now);
}

void MonitorEngine::handOff(double total, double now)
{
    if (!handoff_)
        return;
    const CharacterStages stages = settings_.characterStages();
    const ThermalMood mood = ThermalMoods::from(total, stages);
    handoff_->tickGrowth(mood, settings_.characterStyle(), maximumGap(), now);
    handoff_->updateBehavior(total, stages, now);
    handoff_->tickDressup(maximumGap(), now);
    // Comes to 0, 0.1 or 0.2. The streak and the mission are read only after this tick's growth
    // and behavior calls.
    double bonus = 0;
    if (handoff_->growthStreakDays() >= 3)
        bonus += 0.1;
    if (handoff_->coolDownMissionCompleted())
        bonus += 0.1;
    handoff_->tickGifts(maximumGap(), now, bonus);
}

// The quit path

ProcessTerminationResult MonitorEngine::terminate(const MonitoredProcess& row, bool automatic, bool force)
{
    // Samples again on the calling thread, since the row may be a tick old or older and its pid
    // may now belong to another process.
    const SamplingResult fresh = sampling_.sample();
    if (!fresh.ok())
        return ProcessTerminationResult::failed(L("최신 프로세스 정보를 읽지 못해 종료 요청을 취소했습니다."));

    const auto found = std::find_if(fresh.samples.begin(), fresh.samples.end(),
                                    [&](const ProcessSample& s) { return s.pid == row.sample.pid; });
    if (found == fresh.samples.end())
        return ProcessTerminationResult::protectedBy(L("이미 종료되었거나 목록에서 사라진 프로세스입니다."));
    const ProcessSample& current = *found;

    const double now = clock_.now();
    const ByPID byPID(fresh.samples);
    const std::optional<qint32> frontmostPID = activity_.frontmostPID();
    const QSet<qint32> recentPIDs = activity_.recentlyUsedPIDs(settings_.recentUseProtection(), now, fresh.samples);
    const SafetyDecision safety = currentSafety(current, byPID, frontmostPID, recentPIDs, now);

    // A working copy: its counters stand as the last tick left them.
    const auto stored = history_.find(current.pid);
    // If the pid now belongs to another process, or the last tick is too long ago, this record is
    // blank and meets() refuses it. It is not written back, and the time since the last tick is
    // not added.
    const ProcessHistory record = ProcessHistory::continuing(
        stored == history_.end() ? std::nullopt : std::optional<ProcessHistory>(stored->second), current, now,
        maximumGap());

    // Stays false while paused, for an ignored process or without a rule. The CPU share tested is
    // that of the fresh sample, so a process that has just calmed down no longer meets its rule.
    bool ruleAllows = false;
    if (!isPaused_ && !settings_.isIgnored(current))
        if (const std::optional<AutoTerminationRule> rule = settings_.rule(current))
            ruleAllows = record.meets(*rule, current);

    // Receives both the row as it was shown and the fresh sample, along with the protection and
    // rule verdicts reached from the fresh one.
    const ProcessTerminationResult result = ProcessTerminationGate::request(
        row.sample, current, safety, automatic, ruleAllows, force, readInstance_, signalSender_, ownUserID_);
    if (!result.isSuccess())
        return result;

    if (automatic && settings_.notificationsEnabled())
        notifications_.notifyAutomaticTermination(row.sample.pid, row.sample.name);
    // A process that survives the request starts again from zero and must meet the rule's full
    // durations before another automatic request.
    history_.erase(row.sample.pid);
    return result;
}

}  // namespace pellwick

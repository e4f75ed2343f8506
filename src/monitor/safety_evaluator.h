// Decides whether one sampled process is protected and why.
#pragma once

#include "core/process_sample.h"
#include "monitor/activity_tracker.h"
#include "monitor/safety_decision.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pellwick {

// The two settings the evaluator reads, taken afresh by the caller at every use.
struct SafetySettings {
    std::function<bool(const ProcessSample&)> isIgnored;  // none: nothing is ignored
    double recentUseProtection = 300;                     // seconds
};

// The ancestors of a process along the parent chain, nearest first: starts from the parent
// that `parentOf` gives for `pid` (none when `pid` is unknown), stops at a pid of 0 or
// less, at the first pid already collected (a loop), after 64 pids, or at a pid that
// `parentOf` does not know (which is still collected).
QList<qint32> ancestorPIDs(qint32 pid, const std::function<std::optional<qint32>(qint32 pid)>& parentOf);

class SafetyEvaluator {
public:
    // The program's own real user id and pid; by default read from the running process.
    SafetyEvaluator();
    SafetyEvaluator(quint32 ownUserID, qint32 ownPID);

    // `now` is the current time (epoch seconds) for the recent-use test. The two relations
    // say whether the process descends from the application in front or from a recently
    // used one; the caller works them out from the parent chain.
    SafetyDecision evaluate(const ProcessSample& sample, const SafetySettings& settings,
                            const ActivityTracker& activity, std::optional<qint32> frontmostPID, double now,
                            bool relatedToForegroundApp = false, bool relatedToRecentlyUsedApp = false) const;

    // Whether the process is on a system or a session list: evaluate() then protects it
    // whatever its relations, so the caller need not work them out.
    bool onSystemList(const ProcessSample& sample) const { return systemList(sample).has_value(); }

    static const QSet<QString>& protectedSystemNames();
    static const QStringList& protectedSystemPrefixes();
    static const QStringList& audioTokens();
    static const QStringList& remoteTokens();
    static const QStringList& developmentTokens();
    // This desktop's session-critical processes of the user: quitting one ends the session.
    // Matched by the executable's file name, since process names are cut at 15 characters.
    static const QSet<QString>& sessionCriticalExecutables();
    static const QStringList& sessionCriticalPrefixes();

private:
    enum class SystemList { system, session };
    std::optional<SystemList> systemList(const ProcessSample& sample) const;

    quint32 ownUserID_;
    qint32 ownPID_;
};

}  // namespace pellwick

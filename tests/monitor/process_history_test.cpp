/*
 * Checks the two decisions made on a stored process history: whether a new sample continues it,
 * and whether it satisfies an automatic rule. Each table row starts from a valid state and applies
 * one change, so a failure points at a single condition. The helpers share one pid, path and start
 * time, which makes their instances equal unless a case alters them.
 */
#include "monitor/process_history.h"
#include "support/process_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace pellwick {
namespace {

// A whole number of this size is exact in a double and the steps between neighbouring values are
// far below a millisecond, so T + 6 and T + 6.001 stay distinct on either side of the limit.
constexpr double T = 1'700'000'000.0;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
const QString path = QStringLiteral("/usr/bin/spinner");

// Two calls with the same arguments give equal instances. Another start microsecond alone stands
// for a different process that was given the same pid.
ProcessInstance instanceOf(qint32 pid, quint64 startMicroseconds = 500)
{
    return ProcessInstance{pid, 1000, 1, 1'699'990'000, startMicroseconds, path};
}

ProcessSample sampleOf(double cpu = 150)
{
    ProcessSample s = pellwick::testing::verifiedSample(instanceOf(42), QStringLiteral("spinner"), cpu);
    s.state.clear();
    return s;
}

// The time above and the sent mark are set to other than their fresh values, so a record that was
// kept can be told from one that was restarted.
ProcessHistory storedAt(double lastSampleAt)
{
    ProcessHistory h;
    h.instance = instanceOf(42);
    h.secondsAboveThreshold = 30;
    h.lastSampleAt = lastSampleAt;
    h.notificationSent = true;
    return h;
}

TEST(ProcessHistoryContinuing, KeepsTheRecordOnlyForTheSameLifetimeWithinTheGap)
{
    struct Case {
        const char* what;
        std::function<void(std::optional<ProcessHistory>&, ProcessSample&, double&)> change;
        bool continues;
    } cases[] = {
        {"the same lifetime a moment later", [](auto&, auto&, double&) {}, true},
        {"exactly the maximum gap", [](auto&, auto&, double& now) { now = T + 6; }, true},
        {"a thousandth of a second more", [](auto&, auto&, double& now) { now = T + 6.001; }, false},
        {"the same time", [](auto&, auto&, double& now) { now = T; }, true},
        {"a clock that ran backwards", [](auto&, auto&, double& now) { now = T - 0.5; }, false},
        {"a time that is not a number", [](auto&, auto&, double& now) { now = nan; }, false},
        {"nothing stored", [](auto& stored, auto&, double&) { stored.reset(); }, false},
        {"a sample without an instance", [](auto&, auto& s, double&) { s.instance.reset(); }, false},
        {"a record without an instance", [](auto& stored, auto&, double&) { stored->instance.reset(); }, false},
        {"the pid now names another process",
         [](auto&, auto& s, double&) { s.instance = instanceOf(42, 501); }, false},
    };
    for (const Case& c : cases) {
        // Built anew for each case, because change modifies them in place. The default is 3 s
        // after the stored sample, within the maximum gap of 6 s.
        std::optional<ProcessHistory> stored = storedAt(T);
        ProcessSample sample = sampleOf();
        double now = T + 3;
        c.change(stored, sample, now);
        const ProcessHistory result = ProcessHistory::continuing(stored, sample, now, 6);
        if (c.continues) {
            // The record comes back unchanged, last sample time included: continuing only decides
            // whether to keep it and adds no time itself.
            EXPECT_EQ(result, *stored) << c.what;
        } else {
            // A restarted record takes the instance of the sample and the current time, and
            // everything else is at its default. An instance missing from the sample stays
            // missing.
            ProcessHistory fresh;
            fresh.instance = sample.instance;
            fresh.lastSampleAt = now;
            // Compared field by field: a NaN time equals nothing, itself included.
            EXPECT_EQ(result.instance, fresh.instance) << c.what;
            EXPECT_EQ(result.secondsAboveThreshold, 0) << c.what;
            EXPECT_FALSE(result.notificationSent) << c.what;
            EXPECT_FALSE(result.appliedRule) << c.what;
            EXPECT_FALSE(result.lastAutomaticActionAt) << c.what;
            EXPECT_TRUE(result.lastSampleAt == now || (std::isnan(now) && std::isnan(result.lastSampleAt))) << c.what;
        }
    }
}

TEST(ProcessHistoryContinuing, AGapThatIsNotANumberRestarts)
{
    // A comparison with NaN is false, so the gap cannot be shown to be within the limit and the
    // stored 30 s are dropped.
    EXPECT_EQ(ProcessHistory::continuing(storedAt(T), sampleOf(), T + 1, nan).secondsAboveThreshold, 0);
}

AutoTerminationRule ruleOf()
{
    // The id is fixed so that two calls give equal rules. A freshly generated id would make them
    // differ.
    return AutoTerminationRule(QUuid::fromString(QStringLiteral("{6f1c1b7e-2a1d-4c55-9a0e-0d9d1c1f2a33}")), path,
                               QStringLiteral("Spinner"), 100, 30, 60, true);
}

// A record that has just met the rule exactly: every figure on its limit.
ProcessHistory readyRecord(const AutoTerminationRule& rule)
{
    ProcessHistory h;
    h.instance = instanceOf(42);
    // The record carries a whole copy of the rule its times were counted for, and meets compares
    // that copy with the rule it is given.
    h.appliedRule = rule;
    h.secondsAboveRuleThreshold = rule.requiredDuration;
    h.observedBackgroundSeconds = rule.requiredBackgroundDuration;
    h.lastSampleAt = T;
    return h;
}

TEST(ProcessHistoryMeets, EveryConditionMustHold)
{
    // Many cases store the altered rule in the record again. Without that the mismatch between the
    // two copies would already refuse the rule, and the condition named by the case would go
    // untested.
    struct Case {
        const char* what;
        std::function<void(AutoTerminationRule&, ProcessHistory&, ProcessSample&)> change;
        bool met;
    } cases[] = {
        {"every figure exactly on its limit", [](auto&, auto&, auto& s) { s.cpuPercent = 100; }, true},
        {"well past every limit",
         [](auto&, auto& h, auto& s) {
             s.cpuPercent = 400;
             h.secondsAboveRuleThreshold = 1e6;
             h.observedBackgroundSeconds = 1e6;
         },
         true},
        {"a disabled rule",
         [](auto& r, auto& h, auto&) {
             r.isEnabled = false;
             h.appliedRule = r;
         },
         false},
        {"another identity", [](auto&, auto&, auto& s) { s.executablePath = QStringLiteral("/usr/bin/other"); }, false},
        {"counted for an edited rule (name changed)",
         [](auto& r, auto&, auto&) { r.displayName = QStringLiteral("Renamed"); }, false},
        {"counted for no rule", [](auto&, auto& h, auto&) { h.appliedRule.reset(); }, false},
        {"a sample without an instance", [](auto&, auto&, auto& s) { s.instance.reset(); }, false},
        {"a record without an instance", [](auto&, auto& h, auto&) { h.instance.reset(); }, false},
        {"another lifetime", [](auto&, auto&, auto& s) { s.instance = instanceOf(42, 9); }, false},
        {"a process known only by its name",
         [](auto& r, auto& h, auto& s) {
             // With no path the sample is identified by its name. The rule is pointed at that name
             // so that the identities match and only the missing path can cause the refusal.
             s.executablePath.clear();
             r.executableIdentity = s.name;
             h.appliedRule = r;
         },
         false},
        {"threshold 0",
         [](auto& r, auto& h, auto&) {
             r.cpuThreshold = 0;
             h.appliedRule = r;
         },
         false},
        {"a negative threshold",
         [](auto& r, auto& h, auto&) {
             r.cpuThreshold = -5;
             h.appliedRule = r;
         },
         false},
        {"an infinite threshold",
         [](auto& r, auto& h, auto& s) {
             r.cpuThreshold = inf;
             h.appliedRule = r;
             // The share is made infinite too, so that it reaches the threshold and the refusal
             // has to come from the threshold not being finite.
             s.cpuPercent = inf;
         },
         false},
        {"a threshold that is not a number",
         [](auto& r, auto& h, auto&) {
             r.cpuThreshold = nan;
             h.appliedRule = r;
         },
         false},
        {"29.9 s required",
         [](auto& r, auto& h, auto&) {
             // The record still holds 30 s, more than this rule asks for. It is refused because a
             // rule may not require less than 30 s.
             r.requiredDuration = 29.9;
             h.appliedRule = r;
         },
         false},
        {"an infinite duration",
         [](auto& r, auto& h, auto&) {
             r.requiredDuration = inf;
             h.appliedRule = r;
             // The recorded time is infinite as well and so not short of the requirement. The
             // duration itself has to be rejected.
             h.secondsAboveRuleThreshold = inf;
         },
         false},
        {"59.9 s in the background required",
         [](auto& r, auto& h, auto&) {
             // The same lower limit for the background time, here 60 s: the record's 60 s would
             // cover 59.9, yet the rule is refused.
             r.requiredBackgroundDuration = 59.9;
             h.appliedRule = r;
         },
         false},
        {"a background duration that is not a number",
         [](auto& r, auto& h, auto&) {
             r.requiredBackgroundDuration = nan;
             h.appliedRule = r;
         },
         false},
        {"the share just below the threshold", [](auto&, auto&, auto& s) { s.cpuPercent = 99.99; }, false},
        {"a share that is not a number", [](auto&, auto&, auto& s) { s.cpuPercent = nan; }, false},
        {"rule time just short", [](auto&, auto& h, auto&) { h.secondsAboveRuleThreshold = 29.99; }, false},
        {"background time just short", [](auto&, auto& h, auto&) { h.observedBackgroundSeconds = 59.99; }, false},
        {"rule time that is not a number", [](auto&, auto& h, auto&) { h.secondsAboveRuleThreshold = nan; }, false},
    };
    for (const Case& c : cases) {
        AutoTerminationRule rule = ruleOf();
        // The record copies the rule before change runs. A case that edits only the rule, such as
        // the changed name, therefore leaves the record with the old version.
        ProcessHistory record = readyRecord(rule);
        // The share sits exactly on the rule's threshold of 100, and the record's times are on
        // their limits as well, so the untouched state is met and any refusal is due to the
        // change.
        ProcessSample sample = sampleOf(100);
        c.change(rule, record, sample);
        EXPECT_EQ(record.meets(rule, sample), c.met) << c.what;
    }
}

}  // namespace
}  // namespace pellwick

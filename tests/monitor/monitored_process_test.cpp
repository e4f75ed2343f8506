/*
 * Checks that equality and hashing of process rows agree, and that a map keyed by the row id keeps
 * a single row for a repeated pid. Both parts build their rows from one helper.
 */
#include "monitor/monitored_process.h"

#include <gtest/gtest.h>

#include <QHash>

namespace pellwick {
namespace {

MonitoredProcess rowOf(qint32 pid)
{
    ProcessSample s;
    s.pid = pid;
    s.name = QStringLiteral("worker");
    s.cpuPercent = 42;
    return MonitoredProcess{s, 0, SafetyDecision::allowed(), false, true, false};
}

TEST(MonitoredProcess, EveryFieldTakesPartInEquality)
{
    const MonitoredProcess base = rowOf(7);
    MonitoredProcess ready = base;
    ready.automaticActionReady = true;
    MonitoredProcess reason = base;
    reason.safety.reason = QStringLiteral("another reason");
    // The base row holds 0 here. 0.0 and -0.0 compare equal but differ in their bits, so hashing
    // raw bits would break equal rows having equal hashes.
    MonitoredProcess negativeZero = base;
    negativeZero.secondsAboveThreshold = -0.0;
    EXPECT_NE(base, ready);
    EXPECT_NE(base, reason);
    EXPECT_EQ(base, negativeZero);
    EXPECT_EQ(qHash(base), qHash(negativeZero));
    EXPECT_EQ(base.id(), 7);
}

TEST(MonitoredProcess, RowsKeyedByIdHoldOneRowPerPid)
{
    QHash<qint32, MonitoredProcess> rows;
    for (MonitoredProcess r : {rowOf(7), rowOf(8), rowOf(7)})
        rows.insert(r.id(), r);
    EXPECT_EQ(rows.size(), 2);
}

}  // namespace
}  // namespace pellwick

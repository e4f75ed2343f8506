// The engine on this machine: the real process list, the private sampling thread, the main
// thread's timers and event loop.
#include "engine_fixture.h"
#include "support/test_application.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <unistd.h>

namespace pellwick::testing {
namespace {

// The flag is and-ed over the calls, so a single `updateBehavior` off the application's thread
// leaves it false for good, even if later calls are on the right one. The base class still records
// the call, which lets the test count ticks by `totals`.
class ThreadCheckingHandoff : public RecordingHandoff {
public:
    void updateBehavior(double totalCPU, const CharacterStages& stages, double now) override
    {
        onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        RecordingHandoff::updateBehavior(totalCPU, stages, now);
    }
    bool onMainThread = true;
};

TEST(MonitorEngineLive, TicksOnTheMainThreadWithTheOwnProcessLeftOutOfTheRows)
{
    ensureApplication();
    MemoryKeyValueStore store;
    AppSettings settings(store, quietLoginItems());
    settings.setSamplingInterval(1);
    settings.setCpuThreshold(0.0);  // list every process that has any history, to see the order
    // Declared before the engine and so destroyed after it: the pointer given to the engine stays
    // valid for the engine's whole life.
    ThreadCheckingHandoff handoff;
    MonitorEngine engine(settings);
    engine.setCompanionHandoff(&handoff);

    QElapsedTimer waited;
    waited.start();
    while (handoff.totals.size() < 2 && waited.elapsed() < 30'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    ASSERT_GE(handoff.totals.size(), 2u) << (engine.errorMessage() ? engine.errorMessage()->toStdString() : "");
    EXPECT_TRUE(handoff.onMainThread);
    EXPECT_FALSE(engine.errorMessage());
    EXPECT_FALSE(engine.processes().empty());
    // No events are processed between the wait above and `pause()`, so the total and the rows
    // below belong to the same tick.
    EXPECT_EQ(handoff.totals.back(), engine.totalCPU());

    const qint32 self = static_cast<qint32>(::getpid());
    for (size_t i = 0; i < engine.processes().size(); ++i) {
        const MonitoredProcess& r = engine.processes()[i];
        EXPECT_NE(r.sample.pid, self);
        if (i > 0) {
            const MonitoredProcess& before = engine.processes()[i - 1];
            // Higher CPU comes first, and equal CPU is ordered by longer time above the threshold:
            // 5% for 10 s may precede 5% for 4 s, not follow it.
            EXPECT_TRUE(before.sample.cpuPercent > r.sample.cpuPercent ||
                        (before.sample.cpuPercent == r.sample.cpuPercent &&
                         before.secondsAboveThreshold >= r.secondsAboveThreshold))
                << i;
        }
    }
    engine.pause();
    const size_t ticks = handoff.totals.size();
    QElapsedTimer paused;
    paused.start();
    // At an interval of 1 s, 2.5 s leaves room for two more ticks if the loop were still running.
    while (paused.elapsed() < 2500)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(handoff.totals.size(), ticks);
}

}  // namespace
}  // namespace pellwick::testing

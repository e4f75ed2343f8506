#include "platform/scheduler.h"

#include "support/test_application.h"

#include <gtest/gtest.h>

#include <string>

using namespace pellwick;
using pellwick::testing::waitFor;

TEST(TimerScheduler, TasksRunOnceInTheOrderOfTheirDelaysAndCancelledOnesNever)
{
    pellwick::testing::ensureApplication();
    TimerScheduler scheduler;
    std::string ran;
    const TaskId late = scheduler.schedule(0.06, [&] { ran += "c"; });
    const TaskId cancelled = scheduler.schedule(0.02, [&] { ran += "x"; });
    scheduler.schedule(0.0, [&] { ran += "a"; });
    scheduler.schedule(0.03, [&] { ran += "b"; });
    EXPECT_NE(late, 0u);
    EXPECT_NE(late, cancelled);
    scheduler.cancel(cancelled);
    scheduler.cancel(cancelled);  // twice: nothing more
    scheduler.cancel(0);
    ASSERT_TRUE(waitFor([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, "abc");
    scheduler.cancel(late);  // finished: nothing
}

TEST(TimerScheduler, ATaskSchedulingItsSuccessorKeepsGoingAndAStaleIdCancelsNothingNew)
{
    pellwick::testing::ensureApplication();
    TimerScheduler scheduler;
    int steps = 0;
    TaskId first = 0;
    std::function<void()> step = [&] {
        if (++steps < 5)
            scheduler.schedule(0.001, step);
    };
    first = scheduler.schedule(0.001, step);
    ASSERT_TRUE(waitFor([&] { return steps == 5; }));

    // The finished task's id must not reach a task that took over its timer.
    bool later = false;
    const TaskId next = scheduler.schedule(0.01, [&] { later = true; });
    EXPECT_NE(next, first);
    scheduler.cancel(first);
    EXPECT_TRUE(waitFor([&] { return later; }));

    // Cancelling from inside a running task leaves the others alone.
    bool other = false;
    TaskId victim = scheduler.schedule(0.05, [&] { ADD_FAILURE() << "cancelled task ran"; });
    scheduler.schedule(0.0, [&] { scheduler.cancel(victim); });
    scheduler.schedule(0.08, [&] { other = true; });
    EXPECT_TRUE(waitFor([&] { return other; }));
}

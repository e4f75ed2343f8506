// The private sampling thread: samplings run there one at a time, a delayed one is timed
// there and can be called off before it starts, and results come back on the owning thread.
#include "monitor/sampling_dispatcher.h"
#include "support/test_application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pellwick::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Records where and when it ran; optionally takes its time.
class RecordingSampling : public ProcessSampling {
public:
    SamplingResult sample() override
    {
        {
            std::lock_guard guard(lock);
            startedAt.push_back(Clock::now());
            threads.push_back(std::this_thread::get_id());
        }
        started = true;
        if (duration.count() > 0)
            std::this_thread::sleep_for(duration);
        finished = true;
        return SamplingResult{{}, std::nullopt};
    }
    size_t calls()
    {
        std::lock_guard guard(lock);
        return startedAt.size();
    }

    std::mutex lock;
    std::vector<Clock::time_point> startedAt;
    std::vector<std::thread::id> threads;
    std::chrono::milliseconds duration{0};
    std::atomic<bool> started{false}, finished{false};
};

TEST(PoolSamplingDispatcher, RunsAwayFromTheOwnerAndDeliversOnIt)
{
    ensureApplication();
    RecordingSampling sampling;
    PoolSamplingDispatcher dispatcher;
    std::vector<std::string> order;
    bool onOwner = true;
    auto done = [&](const char* name) {
        return [&, name](SamplingResult) {
            onOwner = onOwner && QThread::currentThread() == QCoreApplication::instance()->thread();
            order.push_back(name);
        };
    };
    const Clock::time_point asked = Clock::now();
    ASSERT_TRUE(dispatcher.dispatchAfter(0.3, sampling, done("delayed")));
    dispatcher.dispatch(sampling, done("now"));
    ASSERT_TRUE(waitFor([&] { return order.size() == 2; }, 10'000));
    EXPECT_EQ(order, (std::vector<std::string>{"now", "delayed"}));  // the one due first runs first
    EXPECT_TRUE(onOwner);
    ASSERT_EQ(sampling.calls(), 2u);
    EXPECT_GE(sampling.startedAt[1] - asked, std::chrono::milliseconds(300));  // never early
    EXPECT_NE(sampling.threads[0], std::this_thread::get_id());
    EXPECT_EQ(sampling.threads[0], sampling.threads[1]);
}

TEST(PoolSamplingDispatcher, ADelayedSamplingCalledOffNeverRuns)
{
    ensureApplication();
    RecordingSampling sampling;
    PoolSamplingDispatcher dispatcher;
    int delivered = 0;
    ASSERT_TRUE(dispatcher.dispatchAfter(0.2, sampling, [&](SamplingResult) { ++delivered; }));
    dispatcher.cancelDelayed();
    waitFor([] { return false; }, 600);
    EXPECT_EQ(sampling.calls(), 0u);
    EXPECT_EQ(delivered, 0);
    // What is asked afterwards still runs.
    dispatcher.dispatch(sampling, [&](SamplingResult) { ++delivered; });
    ASSERT_TRUE(waitFor([&] { return delivered == 1; }, 10'000));
}

TEST(PoolSamplingDispatcher, GoingAwayWaitsForARunningSamplingAndDropsItsResult)
{
    ensureApplication();
    RecordingSampling sampling;
    sampling.duration = std::chrono::milliseconds(300);
    int delivered = 0;
    {
        PoolSamplingDispatcher dispatcher;
        dispatcher.dispatch(sampling, [&](SamplingResult) { ++delivered; });
        dispatcher.dispatchAfter(0.1, sampling, [&](SamplingResult) { ++delivered; });
        while (!sampling.started)
            std::this_thread::yield();
    }
    EXPECT_TRUE(sampling.finished);
    EXPECT_EQ(sampling.calls(), 1u);  // the delayed one did not start
    deliverQueued();
    EXPECT_EQ(delivered, 0);
}

// While samplings are quick the owner runs a delayed one itself; a slow one sends the next
// back to the private thread. Called off, an owner-timed one never runs either.
TEST(PoolSamplingDispatcher, QuickSamplingsRunOnTheOwnerAndASlowOneSendsThemBack)
{
    ensureApplication();
    RecordingSampling sampling;
    PoolSamplingDispatcher dispatcher;
    int delivered = 0;
    const auto count = [&](SamplingResult) { ++delivered; };
    const auto ranOnOwner = [&](size_t i) { return sampling.threads.at(i) == std::this_thread::get_id(); };

    dispatcher.dispatch(sampling, count);  // nothing timed yet: the private thread
    ASSERT_TRUE(waitFor([&] { return delivered == 1; }, 10'000));
    const Clock::time_point asked = Clock::now();
    ASSERT_TRUE(dispatcher.dispatchAfter(0.2, sampling, count));
    ASSERT_TRUE(waitFor([&] { return delivered == 2; }, 10'000));
    EXPECT_FALSE(ranOnOwner(0));
    EXPECT_TRUE(ranOnOwner(1));
    EXPECT_GE(sampling.startedAt[1] - asked, std::chrono::milliseconds(200));  // never early

    ASSERT_TRUE(dispatcher.dispatchAfter(0.1, sampling, count));
    dispatcher.cancelDelayed();
    waitFor([] { return false; }, 400);
    EXPECT_EQ(sampling.calls(), 2u);

    sampling.duration = PoolSamplingDispatcher::ownerBudget * 3;
    ASSERT_TRUE(dispatcher.dispatchAfter(0, sampling, count));  // still quick: the owner, slowly
    ASSERT_TRUE(waitFor([&] { return delivered == 3; }, 10'000));
    sampling.duration = {};
    ASSERT_TRUE(dispatcher.dispatchAfter(0, sampling, count));
    ASSERT_TRUE(waitFor([&] { return delivered == 4; }, 10'000));
    EXPECT_TRUE(ranOnOwner(2));
    EXPECT_FALSE(ranOnOwner(3));
}

}  // namespace
}  // namespace pellwick::testing

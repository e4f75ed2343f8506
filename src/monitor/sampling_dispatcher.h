// Runs a process sampling away from the main thread and hands its result back to it.
#pragma once

#include "monitor/process_sampler.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace pellwick {

class SamplingDispatcher {
public:
    using Done = std::function<void(SamplingResult)>;
    virtual ~SamplingDispatcher() = default;
    // Calls `sampling.sample()` elsewhere and later `done` with its result on the thread
    // that owns the dispatcher. `sampling` must outlive the dispatcher.
    virtual void dispatch(ProcessSampling& sampling, Done done) = 0;
    // The same after `delaySeconds`, timed where the sampling runs, so that the owning thread
    // need not wake for the start. False when this dispatcher cannot: the caller then times
    // the start itself and calls dispatch().
    virtual bool dispatchAfter(double delaySeconds, ProcessSampling& sampling, Done done)
    {
        (void)delaySeconds;
        (void)sampling;
        (void)done;
        return false;
    }
    // Drops every sampling accepted by dispatchAfter() that has not started yet.
    virtual void cancelDelayed() {}
};

// One private thread, so that samplings queued there never overlap one another; it sleeps
// until the next sampling is due and wakes once for it. Results come back through the owning
// thread's event loop.
//
// The thread sleeps on a kernel timer that the owner re-arms when it queues a sampling, so
// queueing the next one does not wake it: a waking thread costs more than the timer call.
// Without such a timer it falls back to a condition variable, woken on every change.
//
// A delayed sampling runs on the owning thread itself while samplings are quick (the last one
// took less than `ownerBudget`): the owner wakes for it anyway to take the result, so a tick
// then wakes one thread instead of two. One that takes longer sends the next ones back to the
// private thread, so that the owner's windows never wait on a slow one.
class PoolSamplingDispatcher : public QObject, public SamplingDispatcher {
    Q_OBJECT
public:
    PoolSamplingDispatcher();
    // Waits for a sampling still running: it may not outlive what it reads.
    ~PoolSamplingDispatcher() override;

    void dispatch(ProcessSampling& sampling, Done done) override;
    bool dispatchAfter(double delaySeconds, ProcessSampling& sampling, Done done) override;
    void cancelDelayed() override;

    static constexpr std::chrono::milliseconds ownerBudget{4};

private:
    using Clock = std::chrono::steady_clock;
    struct Job {
        ProcessSampling* sampling;
        Done done;
        Clock::time_point at;
        bool delayed;
    };
    void enqueue(Job job);
    void run();
    void runOnOwner();
    void timed(Clock::duration taken) { quick_ = taken < ownerBudget; }
    // With the lock held: sets the timer to the first job's time, or stops it when none is queued.
    void armLocked();
    // With the lock held: lets it go until the first job may be due or something changed.
    void sleepLocked(std::unique_lock<std::mutex>& guard);

    std::mutex lock_;
    std::condition_variable wake_;  // only without the timer
    std::deque<Job> jobs_;          // in order of `at`
    bool stopping_ = false;
    int timer_ = -1;                // a monotonic timerfd, or -1
    std::atomic<bool> quick_{false};   // the last sampling took less than ownerBudget
    QTimer* ownerTimer_;               // times a delayed sampling run by the owner
    std::optional<Job> ownerJob_;      // owning thread only
    std::thread worker_;            // last: started once everything above exists
};

}  // namespace pellwick

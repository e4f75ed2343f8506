// Runs a process sampling away from the main thread and hands its result back to it.
#pragma once

#include "monitor/process_sampler.h"

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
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

// One private thread, so that samplings never overlap one another; it sleeps until the next
// sampling is due and wakes once for it. Results come back through the owning thread's event loop.
class PoolSamplingDispatcher : public QObject, public SamplingDispatcher {
    Q_OBJECT
public:
    PoolSamplingDispatcher();
    // Waits for a sampling still running: it may not outlive what it reads.
    ~PoolSamplingDispatcher() override;

    void dispatch(ProcessSampling& sampling, Done done) override;
    bool dispatchAfter(double delaySeconds, ProcessSampling& sampling, Done done) override;
    void cancelDelayed() override;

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

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;  // in order of `at`
    bool stopping_ = false;
    std::thread worker_;    // last: started once everything above exists
};

}  // namespace pellwick

#include "monitor/sampling_dispatcher.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>

#include <pthread.h>

namespace pellwick {

PoolSamplingDispatcher::PoolSamplingDispatcher() : worker_([this] { run(); }) {}

PoolSamplingDispatcher::~PoolSamplingDispatcher()
{
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_one();
    worker_.join();
}

void PoolSamplingDispatcher::dispatch(ProcessSampling& sampling, Done done)
{
    enqueue(Job{&sampling, std::move(done), Clock::now(), false});
}

bool PoolSamplingDispatcher::dispatchAfter(double delaySeconds, ProcessSampling& sampling, Done done)
{
    // Negative or NaN counts as now; at most a day ahead, which no caller asks for.
    const double seconds = std::isfinite(delaySeconds) ? std::clamp(delaySeconds, 0.0, 86'400.0)
                                                        : (delaySeconds > 0 ? 86'400.0 : 0.0);
    const auto delay = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    enqueue(Job{&sampling, std::move(done), Clock::now() + delay, true});
    return true;
}

void PoolSamplingDispatcher::cancelDelayed()
{
    std::lock_guard guard(lock_);
    std::erase_if(jobs_, [](const Job& job) { return job.delayed; });
}

void PoolSamplingDispatcher::enqueue(Job job)
{
    {
        std::lock_guard guard(lock_);
        const auto later = std::upper_bound(jobs_.begin(), jobs_.end(), job.at,
                                            [](Clock::time_point at, const Job& j) { return at < j.at; });
        jobs_.insert(later, std::move(job));
    }
    // Told after the lock is let go, so the thread does not wake only to wait for it.
    wake_.notify_one();
}

void PoolSamplingDispatcher::run()
{
    ::pthread_setname_np(::pthread_self(), "pellwick-sample");
    std::unique_lock guard(lock_);
    for (;;) {
        if (stopping_)
            return;
        if (jobs_.empty()) {
            wake_.wait(guard);
            continue;
        }
        if (Clock::now() < jobs_.front().at) {
            wake_.wait_until(guard, jobs_.front().at);
            continue;
        }
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        guard.unlock();
        SamplingResult result = job.sampling->sample();
        // Queued to this object: if it is destroyed first, the delivery is dropped with it.
        QMetaObject::invokeMethod(
            this, [done = std::move(job.done), result = std::move(result)]() mutable { done(std::move(result)); },
            Qt::QueuedConnection);
        guard.lock();
    }
}

}  // namespace pellwick

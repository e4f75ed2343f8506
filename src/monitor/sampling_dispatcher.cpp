// Process sampling run off the main thread and handed back to it, for the monitor engine.
#include "monitor/sampling_dispatcher.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <pthread.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace pellwick {

namespace {

// A time on the steady clock (CLOCK_MONOTONIC here) as the timer takes it; never zero, which
// would stop the timer instead of setting it.
itimerspec timerAt(std::chrono::steady_clock::time_point at)
{
    using namespace std::chrono;
    const auto ns = std::max<long long>(duration_cast<nanoseconds>(at.time_since_epoch()).count(), 1);
    itimerspec spec{};
    spec.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    spec.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    return spec;
}

}  // namespace

PoolSamplingDispatcher::PoolSamplingDispatcher()
    : timer_(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC)), ownerTimer_(new QTimer(this)), worker_([this] { run(); })
{
    ownerTimer_->setSingleShot(true);
    ownerTimer_->setTimerType(Qt::PreciseTimer);  // never early, as the private thread's timer
    connect(ownerTimer_, &QTimer::timeout, this, &PoolSamplingDispatcher::runOnOwner);
}

PoolSamplingDispatcher::~PoolSamplingDispatcher()
{
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        jobs_.clear();
        if (timer_ >= 0) {
            const itimerspec now = timerAt(Clock::time_point{});  // already past: fires at once
            ::timerfd_settime(timer_, TFD_TIMER_ABSTIME, &now, nullptr);
        }
    }
    wake_.notify_one();
    worker_.join();
    if (timer_ >= 0)
        ::close(timer_);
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
    if (quick_) {
        ownerJob_ = Job{&sampling, std::move(done), Clock::now() + delay, true};
        ownerTimer_->start(static_cast<int>(std::ceil(seconds * 1000)));  // at most a day: fits
        return true;
    }
    enqueue(Job{&sampling, std::move(done), Clock::now() + delay, true});
    return true;
}

void PoolSamplingDispatcher::runOnOwner()
{
    if (!ownerJob_)
        return;
    Job job = std::move(*ownerJob_);
    ownerJob_.reset();
    const Clock::time_point start = Clock::now();
    SamplingResult result = job.sampling->sample();
    timed(Clock::now() - start);
    job.done(std::move(result));  // may ask for the next one
}

void PoolSamplingDispatcher::cancelDelayed()
{
    ownerTimer_->stop();
    ownerJob_.reset();
    std::lock_guard guard(lock_);
    std::erase_if(jobs_, [](const Job& job) { return job.delayed; });
    if (timer_ >= 0)
        armLocked();
}

void PoolSamplingDispatcher::enqueue(Job job)
{
    {
        std::lock_guard guard(lock_);
        const auto later = std::upper_bound(jobs_.begin(), jobs_.end(), job.at,
                                            [](Clock::time_point at, const Job& j) { return at < j.at; });
        const bool first = later == jobs_.begin();
        jobs_.insert(later, std::move(job));
        if (timer_ >= 0) {
            if (first)
                armLocked();  // the thread sleeps on: the timer wakes it when the job is due
            return;
        }
    }
    // Told after the lock is let go, so the thread does not wake only to wait for it.
    wake_.notify_one();
}

void PoolSamplingDispatcher::armLocked()
{
    const itimerspec spec = jobs_.empty() ? itimerspec{} : timerAt(jobs_.front().at);
    ::timerfd_settime(timer_, TFD_TIMER_ABSTIME, &spec, nullptr);
}

void PoolSamplingDispatcher::sleepLocked(std::unique_lock<std::mutex>& guard)
{
    if (timer_ < 0) {
        if (jobs_.empty())
            wake_.wait(guard);
        else
            wake_.wait_until(guard, jobs_.front().at);
        return;
    }
    armLocked();
    guard.unlock();
    std::uint64_t expirations = 0;
    // Returns when the timer fires; an interrupted read just looks again.
    [[maybe_unused]] const ssize_t n = ::read(timer_, &expirations, sizeof expirations);
    guard.lock();
}

void PoolSamplingDispatcher::run()
{
    ::pthread_setname_np(::pthread_self(), "pellwick-sample");
    std::unique_lock guard(lock_);
    for (;;) {
        if (stopping_)
            return;
        if (jobs_.empty() || Clock::now() < jobs_.front().at) {
            sleepLocked(guard);
            continue;
        }
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        guard.unlock();
        const Clock::time_point start = Clock::now();
        SamplingResult result = job.sampling->sample();
        timed(Clock::now() - start);
        // Queued to this object: if it is destroyed first, the delivery is dropped with it.
        QMetaObject::invokeMethod(
            this, [done = std::move(job.done), result = std::move(result)]() mutable { done(std::move(result)); },
            Qt::QueuedConnection);
        guard.lock();
    }
}

}  // namespace pellwick

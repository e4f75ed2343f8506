// Runs a process sampling away from the main thread and hands its result back to it.
#pragma once

#include "monitor/process_sampler.h"

#include <QObject>
#include <QThreadPool>

#include <functional>

namespace pellwick {

class SamplingDispatcher {
public:
    using Done = std::function<void(SamplingResult)>;
    virtual ~SamplingDispatcher() = default;
    // Calls `sampling.sample()` elsewhere and later `done` with its result on the thread
    // that owns the dispatcher. `sampling` must outlive the dispatcher.
    virtual void dispatch(ProcessSampling& sampling, Done done) = 0;
};

// A private pool of one thread, so that samplings never overlap one another; results come
// back through the owning thread's event loop.
class PoolSamplingDispatcher : public QObject, public SamplingDispatcher {
    Q_OBJECT
public:
    PoolSamplingDispatcher();
    // Waits for a sampling still running: it may not outlive what it reads.
    ~PoolSamplingDispatcher() override;

    void dispatch(ProcessSampling& sampling, Done done) override;

private:
    QThreadPool pool_;
};

}  // namespace pellwick

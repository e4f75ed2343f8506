#include "monitor/sampling_dispatcher.h"

#include <QMetaObject>
#include <QPointer>

namespace pellwick {

PoolSamplingDispatcher::PoolSamplingDispatcher()
{
    pool_.setMaxThreadCount(1);
    pool_.setObjectName(QStringLiteral("pellwick-sampling"));
}

PoolSamplingDispatcher::~PoolSamplingDispatcher()
{
    pool_.waitForDone();
}

void PoolSamplingDispatcher::dispatch(ProcessSampling& sampling, Done done)
{
    ProcessSampling* source = &sampling;
    pool_.start([this, source, done = std::move(done)]() mutable {
        SamplingResult result = source->sample();
        // Queued to this object: if it is destroyed first, the delivery is dropped with it.
        QMetaObject::invokeMethod(
            this, [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); },
            Qt::QueuedConnection);
    });
}

}  // namespace pellwick

// The start-up's writes of the settings file, gathered into one; for main.cpp.
#include "app/start_up_writes.h"

#include "monitor/monitor_engine.h"

#include <QTimer>

namespace pellwick {

StartUpWrites::StartUpWrites(JsonFileStore& defaults, QObject* parent) : QObject(parent)
{
    batch_.emplace(defaults);
}

void StartUpWrites::releaseAfterFirstTick(MonitorEngine& monitor, int longestMilliseconds)
{
    // Queued: the tick says it is done before it hands over to the companion's stores.
    connect(&monitor, &MonitorEngine::lastUpdatedChanged, this, &StartUpWrites::release,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    connect(&monitor, &MonitorEngine::errorMessageChanged, this, &StartUpWrites::release, Qt::SingleShotConnection);
    QTimer::singleShot(longestMilliseconds, this, &StartUpWrites::release);
}

}  // namespace pellwick

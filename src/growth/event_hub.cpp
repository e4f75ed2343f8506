// The program's in-process notifications, each delivered later on the main thread; for the
// growth, gift and outfit stores.
#include "growth/event_hub.h"

namespace pellwick {

EventHub::EventHub(QObject* parent) : QObject(parent) {}

EventHub& EventHub::shared()
{
    static EventHub* hub = new EventHub;  // lives for the whole process
    return *hub;
}

void EventHub::postDressupGrowthReward(const QString& object)
{
    QMetaObject::invokeMethod(
        this, [this, object] { emit dressupGrowthReward(object); }, Qt::QueuedConnection);
}

void EventHub::postDressupLookChanged()
{
    QMetaObject::invokeMethod(this, [this] { emit dressupLookChanged(); }, Qt::QueuedConnection);
}

}  // namespace pellwick

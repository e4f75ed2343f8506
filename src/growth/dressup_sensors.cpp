// The wardrobe's two machine readings (idle time, received network bytes), for the dress-up
// and gift stores.
#include "growth/dressup_sensors.h"

#include "platform/idle_source.h"
#include "platform/network_counters.h"

namespace pellwick::DressupSensors {

double secondsSinceInput(double horizon)
{
    return SystemIdleSource::shared().secondsSinceInput(horizon);
}

std::optional<std::uint64_t> receivedBytes()
{
    return NetworkCounters::receivedBytes();
}

}  // namespace pellwick::DressupSensors

// Byte counters of the network interfaces, for the wardrobe's sensors.
#include "platform/network_counters.h"

#include <ifaddrs.h>
#include <linux/if_link.h>
#include <net/if.h>
#include <sys/socket.h>

namespace pellwick::NetworkCounters {

std::optional<std::uint64_t> receivedBytes()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    if (!list)
        return std::nullopt;
    std::uint64_t total = 0;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET)
            continue;
        if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        if (!entry->ifa_data)
            continue;
        total += static_cast<const rtnl_link_stats*>(entry->ifa_data)->rx_bytes;
    }
    freeifaddrs(list);
    return total;
}

}  // namespace pellwick::NetworkCounters

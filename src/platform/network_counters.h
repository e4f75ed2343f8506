// Byte counters of the machine's network interfaces.
#pragma once

#include <cstdint>
#include <optional>

namespace pellwick::NetworkCounters {

// Bytes received by every interface that is up and not loopback, summed from the kernel's
// 32-bit link counters; nothing when the interface list cannot be read or is empty.
std::optional<std::uint64_t> receivedBytes();

}  // namespace pellwick::NetworkCounters

// The two machine readings of the wardrobe: idle time (also read by the gift store) and the
// network's received bytes (read only by the box economy).
#pragma once

#include <cstdint>
#include <optional>

namespace pellwick::DressupSensors {

// Seconds since the last keyboard or mouse input; 0 when the session cannot tell.
double secondsSinceInput();
// Bytes received by the interfaces that are up and not loopback; nothing when unreadable.
std::optional<std::uint64_t> receivedBytes();

}  // namespace pellwick::DressupSensors

// The two machine readings of the wardrobe: idle time (also read by the gift store) and the
// network's received bytes (read only by the box economy).
#pragma once

#include <cstdint>
#include <optional>

namespace pellwick::DressupSensors {

// Seconds since the last keyboard or mouse input; 0 when the session cannot tell. For a
// caller that only compares it with `horizon` seconds: below the horizon it may be an upper
// bound, read without asking the session.
double secondsSinceInput(double horizon);
// Bytes received by the interfaces that are up and not loopback; nothing when unreadable.
std::optional<std::uint64_t> receivedBytes();

}  // namespace pellwick::DressupSensors

// Whether the session and system message buses answer, asked once at start-up with a
// deadline and without the toolkit. The toolkit's first use of a bus connects on the calling
// thread and waits without a limit: a bus that accepts a connection and then says nothing (a
// stopped or wedged daemon, or something else listening at its address) would hold the start
// for ever. A bus found silent here is then given to the toolkit as absent, so every later
// use of it (the notifier, the desktop facts, the toolkit's own tray and accessibility code)
// fails at once instead of waiting; for main.cpp.
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace pellwick {

enum class BusAnswer {
    answered,  // the bus took our hello and replied (or at least answered the greeting)
    absent,    // nothing listens there, or it closed the connection: the toolkit fails at once too
    silent,    // it took the connection but said nothing before the deadline
    unknown,   // an address kind this check does not speak (the toolkit is left to it)
};

struct BusProbeResults {
    BusAnswer session = BusAnswer::unknown;
    BusAnswer system = BusAnswer::unknown;
};

// The address the toolkit would use for the session bus: $DBUS_SESSION_BUS_ADDRESS, else
// $XDG_RUNTIME_DIR/bus when that is a socket; none when it would be found some other way.
std::optional<QByteArray> sessionBusAddress();
// $DBUS_SYSTEM_BUS_ADDRESS, else the standard system bus socket.
QByteArray systemBusAddress();

// Asks one bus address (entries separated by ';' are tried in order, as the toolkit does)
// and waits at most `budget`.
BusAnswer probeBusAddress(const QByteArray& address, std::chrono::milliseconds budget);

// Asks both buses at once within one `budget`.
BusProbeResults probeMessageBuses(std::chrono::milliseconds budget);

// The line for standard error when a bus was found silent, else empty.
QString silentBusLine(const BusProbeResults& results, std::chrono::milliseconds budget);

// Before the application object exists: points the toolkit at a dead address for each bus
// found silent, so that its first connection fails at once.
void steerAwayFromSilentBuses(const BusProbeResults& results);
// Once the application object exists: makes the toolkit's default connection to each silent
// bus (the failed one, which it keeps), then gives the environment back its own addresses,
// for programs started from here.
void settleSilentBuses(const BusProbeResults& results);

}  // namespace pellwick

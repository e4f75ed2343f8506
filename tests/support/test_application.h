// The one application object of a test program, and waiting on the event loop.
#pragma once

#include <QCoreApplication>

#include <functional>

namespace pellwick::testing {

enum class ApplicationKind { core, gui, widgets };

// Creates the test program's application object on first use, of the given kind; later
// calls return it. Asking for more than the existing object offers fails the test.
QCoreApplication& ensureApplication(ApplicationKind kind = ApplicationKind::core);

// Delivers everything queued so far (queued signals, deferred deletes).
void deliverQueued();

// Runs the event loop until `done` holds or `timeoutMs` passes; returns `done()`.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000);

}  // namespace pellwick::testing

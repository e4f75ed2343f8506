// The X server going away under the running program (the session ends, the server dies).
// The toolkit then prints one warning and ends the process with status 1 from inside its
// event processing, running static destructors while other threads still work. For this
// program a display that is gone is an ordinary end: it writes what it keeps for the next
// periodic write (the companion's counters), says so in one line and ends with status 0.
#pragma once

#include <QString>

#include <functional>

namespace pellwick {

// Installs a message handler that recognises the toolkit's broken-connection warning; other
// messages go to the handler that was there before. `beforeExit` runs first, on the thread
// that noticed the loss (the main thread), for anything still to be written.
void installDisplayLossHandler(std::function<void()> beforeExit = {});

// Whether a toolkit message reports the display connection as broken. Exposed for tests.
bool isDisplayLossMessage(const QString& message);

// The one line written to standard error.
const char* displayLossLine();

}  // namespace pellwick

// Tells, before any window system is touched, whether a graphical display can be reached,
// so the program can say so in one line instead of aborting inside the toolkit.
#pragma once

#include <QString>

namespace pellwick {

// Empty when a display is reachable (or a non-windowing platform was chosen);
// otherwise one sentence saying what is missing.
QString missingDisplayReason();

}  // namespace pellwick

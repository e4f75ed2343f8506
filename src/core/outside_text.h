// Text that comes from outside the program (process names, paths, names in rules) as it is
// shown: every character stays where it is, but characters that would change how the rest
// of the line reads become visible.
#pragma once

#include <QString>

namespace pellwick::OutsideText {

// One line of outside text for a label, an alert or a notification: control characters
// (line breaks included) and the bidirectional embedding, override and isolate controls
// show as U+FFFD, a tab as a space. A right-to-left override in a name can then no longer
// turn the name, or the sentence around it, back to front; a line break no longer starts a
// line that looks like the program's own. Everything else is left as written.
QString shown(const QString& text);

// A tool tip for outside text: Qt guesses rich text from the tip itself, so a tip that
// looks like markup is escaped into the rich text that shows it as written.
QString toolTip(const QString& text);

}  // namespace pellwick::OutsideText

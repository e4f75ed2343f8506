// A text the program rendered from its catalogue's templates in one language, rendered again in
// another. The monitor renders a process's safety reason in the language of the moment it
// decides; the CPU panel shows the reason again in the language chosen since, also while
// monitoring is paused and no tick renders it anew.
#pragma once

#include "core/localization.h"

#include <QString>

namespace pellwick::RenderedText {

// `shown` in `language`: the catalogue row whose Korean or English text it is, with each
// placeholder standing for a non-empty piece (the row with the most fixed text wins), filled
// with those pieces rendered again the same way. A text that is no catalogue text, and a piece
// that is none, stay as they are.
QString inLanguage(const QString& shown, AppLanguage language);

}  // namespace pellwick::RenderedText

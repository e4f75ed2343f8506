// What keeps the companion within the user's reach, for the composition root: she may be
// hidden only while the tray icon stands in a tray to bring her back, and a tray that goes
// away while she is hidden brings her back at once, so the running program always shows
// something.
#pragma once

#include <functional>

namespace pellwick {

class FloatingPetCoordinator;
class TrayItem;

// Ties `coordinator`'s hiding to `tray`'s icon; `showPet` brings her back (and shows her when
// she was never shown) once the icon has left its tray.
void keepCompanionReachable(FloatingPetCoordinator& coordinator, TrayItem& tray, std::function<void()> showPet);

}  // namespace pellwick

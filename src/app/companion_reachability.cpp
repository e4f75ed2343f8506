// Ties the companion's hiding to the tray icon that can bring her back.
#include "app/companion_reachability.h"

#include "companion/floating_pet_coordinator.h"
#include "tray/tray_item.h"

#include <QPointer>

#include <utility>

namespace pellwick {

void keepCompanionReachable(FloatingPetCoordinator& coordinator, TrayItem& tray, std::function<void()> showPet)
{
    coordinator.setHideAllowed([t = QPointer<TrayItem>(&tray)] { return t && t->iconShown(); });
    QObject::connect(&tray, &TrayItem::iconShownChanged, &coordinator, [showPet = std::move(showPet)](bool shown) {
        if (!shown && showPet)
            showPet();
    });
}

}  // namespace pellwick

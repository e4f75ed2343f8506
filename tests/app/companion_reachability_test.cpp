// Tests of what keeps the companion within reach: no hiding without a tray icon to bring her
// back, and back at once when the tray goes away.
#include "app/companion_reachability.h"

#include "art/character_artwork_store.h"
#include "companion/floating_pet_coordinator.h"
#include "cpu_panel/pellwick_app_model.h"
#include "growth/growth_store.h"
#include "monitor/engine_fixture.h"
#include "platform/resource_bundle.h"
#include "support/test_application.h"
#include "tray/tray_item.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace pellwick::testing {
namespace {

class ReachabilityTest : public EngineTest {
protected:
    ReachabilityTest()
    {
        ensureApplication(ApplicationKind::widgets);
        make();
    }

    QTemporaryDir folder;
    FolderResourceBundle resources{folder.path()};
};

// Here no tray host runs, so the icon stands in no tray: hiding her is not allowed, and the
// icon leaving its tray (as when the tray host quits) brings her back.
TEST_F(ReachabilityTest, NoHidingWithoutATrayIconAndBackWhenTheTrayGoes)
{
    PellwickAppModel model(settings, *engine);
    GrowthStore growth(store, clock);
    CharacterArtworkStore artwork(resources, [](MuseCharacter) { return PetOutfit::classic; }, [] { return DressupLook(); });
    TrayItem::Parts parts;
    parts.artwork = &artwork;
    parts.resources = &resources;
    parts.growth = &growth;
    TrayItem tray(model, parts);
    FloatingPetCoordinator coordinator(settings, store, FloatingPetCoordinator::Desktop(),
                                       [](FloatingPetCoordinator&) { return new QWidget; });
    ASSERT_TRUE(coordinator.canHidePet()) << "nothing forbids hiding before the tie";

    int shows = 0;
    keepCompanionReachable(coordinator, tray, [&] { ++shows; });
    ASSERT_FALSE(tray.iconShown());
    EXPECT_FALSE(coordinator.canHidePet()) << "hiding allowed with no tray icon to bring her back";
    emit tray.iconShownChanged(true);
    EXPECT_EQ(shows, 0);
    emit tray.iconShownChanged(false);
    EXPECT_EQ(shows, 1) << "the tray went away and she was not brought back";
}

}  // namespace
}  // namespace pellwick::testing

// The growth page redraws on every monitor tick while it is open (time together moves), so its
// refresh must stay cheap: texts and marks change in place, nothing is built again. Also the
// cost of drawing the pixel-art pictures once their scaled copy is kept.
#include "art/character_artwork_store.h"
#include "art/pet_outfit_store.h"
#include "core/app_settings.h"
#include "growth/dressup_store.h"
#include "growth/event_hub.h"
#include "growth/gift_store.h"
#include "growth/growth_store.h"
#include "growth/item_id.h"
#include "platform/clock.h"
#include "platform/key_value_store.h"
#include "platform/random.h"
#include "platform/resource_bundle.h"
#include "settings_window/growth_page.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>

using namespace pellwick;

namespace {

struct Pages {
    Pages()
    {
        static int argc = 1;
        static char name[] = "bench";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QApplication::instance())
            new QApplication(argc, argv);
        LoginItemService login;
        login.status = [] { return LoginItemStatus::notRegistered; };
        login.registerItem = [] { return std::optional<LoginItemError>(); };
        login.unregisterItem = [] { return std::optional<LoginItemError>(); };
        login.openSettings = [] {};
        settings = std::make_unique<AppSettings>(defaults, login);
        growth = std::make_unique<GrowthStore>(defaults, SystemClock::shared(), &hub);
        gifts = std::make_unique<GiftStore>(
            defaults, SystemClock::shared(), SystemRandom::shared(), [](PetOutfit) { return true; },
            [this] { return growth->progress(MuseCharacter::blonde).level; }, [] { return 0.0; });
        dressup = std::make_unique<DressupStore>(
            defaults, false, [this] { return growth->progress(MuseCharacter::blonde).level; },
            [](const DressupItem&) { return false; }, hub);
        outfits = std::make_unique<PetOutfitStore>(
            defaults, [this](MuseCharacter c) { return growth->progress(c).level; }, [](PetOutfit) { return false; });
        artwork = std::make_unique<CharacterArtworkStore>(
            FolderResourceBundle::shared(), [this](MuseCharacter c) { return outfits->outfit(c); },
            [this] { return dressup->look(); }, &hub);
        page = std::make_unique<GrowthSettingsView>(
            *settings, CompanionPageStores{*growth, *gifts, *dressup, *outfits, *artwork, SystemClock::shared()});
        page->resize(541, 540);
        page->grab();  // first paint: pictures composed and scaled once
    }

    MemoryKeyValueStore defaults;
    EventHub hub;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<GrowthStore> growth;
    std::unique_ptr<GiftStore> gifts;
    std::unique_ptr<DressupStore> dressup;
    std::unique_ptr<PetOutfitStore> outfits;
    std::unique_ptr<CharacterArtworkStore> artwork;
    std::unique_ptr<GrowthSettingsView> page;
};

Pages& pages()
{
    static Pages p;
    return p;
}

void BM_GrowthPageRefresh(benchmark::State& state)
{
    Pages& p = pages();
    for (auto _ : state)
        p.page->refresh();
}
BENCHMARK(BM_GrowthPageRefresh)->Unit(benchmark::kMicrosecond);

void BM_GrowthPagePaint(benchmark::State& state)
{
    Pages& p = pages();
    QPixmap target(p.page->size());
    for (auto _ : state)
        p.page->render(&target);
}
BENCHMARK(BM_GrowthPagePaint)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();

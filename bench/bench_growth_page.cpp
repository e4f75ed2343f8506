// The growth page redraws on every monitor tick while it is open (time together moves), so its
// refresh must stay cheap: texts and marks change in place, nothing is built again. Also the
// cost of drawing the pixel-art pictures once their scaled copy is kept.
#include "core/app_settings.h"
#include "growth/event_hub.h"
#include "platform/clock.h"
#include "platform/key_value_store.h"
#include "platform/random.h"
#include "settings_window/growth_page.h"
#include "support/companion_store_set.h"
#include "support/quiet_login_items.h"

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
        settings = std::make_unique<AppSettings>(defaults, pellwick::testing::quietLoginItems());
        stores = std::make_unique<pellwick::testing::CompanionStoreSet>(defaults, SystemClock::shared(), SystemRandom::shared(), hub);
        page = std::make_unique<GrowthSettingsView>(*settings, stores->pageStores());
        page->resize(541, 540);
        page->grab();  // first paint: pictures composed and scaled once
    }

    MemoryKeyValueStore defaults;
    EventHub hub;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<pellwick::testing::CompanionStoreSet> stores;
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

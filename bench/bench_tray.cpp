// The tray item's cost per monitor tick: the icon's redraw at the one size an embedding tray
// shows and at every size a tray host that reads pixmaps asks for, the CPU panel
// open with 20 rows updated in place, and the same tick with the panel hidden (which should
// cost next to nothing beyond the engine's own tick).
#include "art/system_symbols.h"
#include "core/app_settings.h"
#include "cpu_panel/dashboard_view.h"
#include "tray/menu_bar_status_label.h"
#include "cpu_panel/pellwick_app_model.h"
#include "tray/tray_item.h"
#include "idle_engine.h"
#include "monitor/monitor_engine.h"
#include "platform/key_value_store.h"

#include <benchmark/benchmark.h>

#include <vector>

#include <QApplication>

using namespace pellwick;

namespace {

class NoSampling : public ProcessSampling {
public:
    SamplingResult sample() override { return {}; }
};

QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_tray";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

struct Bench {
    MemoryKeyValueStore store;
    AppSettings settings{store, testing::quietLoginItems()};
    NoSampling sampling;
    std::unique_ptr<MonitorEngine> engine;
    std::unique_ptr<PellwickAppModel> model;
    double now = 1'700'000'000.0;
    int round = 0;

    Bench()
    {
        application();
        settings.setNotificationsEnabled(false);
        MonitorEngine::Ports ports;
        ports.sampling = &sampling;
        ports.dispatcher = std::make_unique<bench::IdleDispatcher>();
        engine = std::make_unique<MonitorEngine>(settings, std::move(ports));
        model = std::make_unique<PellwickAppModel>(settings, *engine);
    }

    // 60 processes whose figures change every tick; the top 20 keep their places mostly.
    std::vector<ProcessSample> rows()
    {
        ++round;
        std::vector<ProcessSample> out;
        for (qint32 i = 0; i < 60; ++i) {
            ProcessSample s;
            s.pid = 2000 + i;
            s.parentPID = 1;
            s.userID = 1000;
            s.cpuPercent = 400.0 / (i + 1) + (round % 7) * 0.3;
            s.state = QStringLiteral("R");
            s.name = QStringLiteral("process-%1").arg(i);
            s.executablePath = QStringLiteral("/opt/bench/") + s.name;
            s.instance = ProcessInstance{s.pid, 1000, 1, 1'699'000'000u + static_cast<quint64>(i), 0, s.executablePath};
            out.push_back(std::move(s));
        }
        return out;
    }

    void tick()
    {
        now += 3;
        engine->consume(rows(), now);
    }
};

// A new label's icon drawn at `state.range(0)` (0: every size offered).
void BM_TrayIconRedraw(benchmark::State& state)
{
    application();
    QImage sheet(144, 36, QImage::Format_ARGB32);
    sheet.fill(qRgba(200, 120, 220, 255));
    const MenuBarArtwork::Picture picture{MenuBarArtwork::Picture::Kind::picture,
                                          MenuBarArtwork::menuSheetColumn(sheet, ThermalMood::warm)};
    const int asked = static_cast<int>(state.range(0));
    const std::vector<int> sizes = asked > 0 ? std::vector<int>{asked} : TrayIconPainter::sizes();
    int n = 0;
    for (auto _ : state) {
        const QIcon icon = TrayIconPainter::icon(MenuBarContent::pictureAndPercentage, picture,
                                                 QString::number(100 + (n++ % 800)) + QLatin1Char('%'),
                                                 SystemSymbols::shared());
        for (int size : sizes)
            benchmark::DoNotOptimize(icon.pixmap(size, size).cacheKey());
    }
}
BENCHMARK(BM_TrayIconRedraw)->Arg(22)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_TickWithPanelOpen(benchmark::State& state)
{
    Bench b;
    DashboardView view(b.settings, *b.engine);
    view.setAppModel(b.model.get());
    view.show();
    b.tick();
    view.refreshNow();
    const int before = view.refreshCount();
    for (auto _ : state) {
        b.tick();
        QApplication::processEvents();  // the one queued refresh of the tick
    }
    state.counters["refreshes/tick"] = benchmark::Counter(view.refreshCount() - before, benchmark::Counter::kAvgIterations);
    state.counters["rows"] = static_cast<double>(view.rows().size());
}
BENCHMARK(BM_TickWithPanelOpen)->Unit(benchmark::kMicrosecond);

void BM_TickWithPanelHidden(benchmark::State& state)
{
    Bench b;
    DashboardView view(b.settings, *b.engine);
    view.setAppModel(b.model.get());
    const int before = view.refreshCount();
    for (auto _ : state) {
        b.tick();
        QApplication::processEvents();
    }
    state.counters["refreshes"] = view.refreshCount() - before;
}
BENCHMARK(BM_TickWithPanelHidden)->Unit(benchmark::kMicrosecond);

// The engine's tick alone, the floor under the two above.
void BM_TickWithoutPanel(benchmark::State& state)
{
    Bench b;
    for (auto _ : state) {
        b.tick();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_TickWithoutPanel)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Long rule and ignore lists: opening the rules page and the ignore page with 1,000 and 10,000
// entries (the page built, laid out and painted once, as when the sidebar shows it), loading
// such a settings file, persisting a change of an unrelated setting beside such lists, and the
// settings file's once-a-minute write of the companion's counters beside them.
// Each opening reports the memory it added: heap_MB (bytes the allocator holds for the
// program, pictures included) and rss_MB (resident pages).
//
// The first opening of a page pays for fonts and style once; every case opens the page once
// beforehand with a single entry, so the figures are the lists' own. Run one case at a time
// (--benchmark_filter) for the cleanest memory figures.
#include "core/app_settings.h"
#include "platform/json_file_store.h"
#include "platform/key_value_store.h"
#include "settings_window/ignore_page.h"
#include "settings_window/rules_page.h"
#include "style/velm_controls.h"
#include "support/quiet_login_items.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <memory>

using namespace pellwick;

namespace {

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

double heapMegabytes()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    return fields[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

QString identityOf(int i)
{
    return QStringLiteral("/opt/vendor-%1/lib/helpers/background-worker-%1").arg(i);
}

QList<AutoTerminationRule> manyRules(int count)
{
    QList<AutoTerminationRule> rules;
    rules.reserve(count);
    for (int i = 0; i < count; ++i)
        rules.append(AutoTerminationRule(identityOf(i), QStringLiteral("background-worker-%1").arg(i), 80, 120, 300));
    return rules;
}

QSet<QString> manyIdentities(int count)
{
    QSet<QString> identities;
    identities.reserve(count);
    for (int i = 0; i < count; ++i)
        identities.insert(identityOf(i));
    return identities;
}

template <typename Page>
QWidget* openPage(AppSettings& settings)
{
    auto* page = new Page(settings);
    page->resize(541, 540);
    page->show();
    QCoreApplication::processEvents();
    page->grab();
    return page;
}

template <typename Page>
void openWith(benchmark::State& state, const std::function<void(AppSettings&, int)>& fill)
{
    ensureApplication();
    const int count = static_cast<int>(state.range(0));
    MemoryKeyValueStore defaults;
    AppSettings settings(defaults, pellwick::testing::quietLoginItems());
    fill(settings, 1);
    delete openPage<Page>(settings);  // fonts, style and symbols made once
    fill(settings, count);
    QCoreApplication::processEvents();
    double heap = 0;
    double resident = 0;
    for (auto _ : state) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        malloc_trim(0);
        const double heapBefore = heapMegabytes();
        const double residentBefore = residentMegabytes();
        QWidget* page = openPage<Page>(settings);
        heap = heapMegabytes() - heapBefore;
        resident = residentMegabytes() - residentBefore;
        state.PauseTiming();
        delete page;
        state.ResumeTiming();
    }
    state.counters["heap_MB"] = heap;
    state.counters["rss_MB"] = resident;
}

void BM_OpenRulesPage(benchmark::State& state)
{
    openWith<RulesSettingsPage>(state, [](AppSettings& s, int n) { s.setRules(manyRules(n)); });
}
BENCHMARK(BM_OpenRulesPage)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenIgnorePage(benchmark::State& state)
{
    openWith<IgnoreSettingsPage>(state, [](AppSettings& s, int n) { s.setIgnoredIdentities(manyIdentities(n)); });
}
BENCHMARK(BM_OpenIgnorePage)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One press on the first rule's CPU stepper, with the page open: the rule list written out and
// the rows in view shown again.
void BM_EditOneRuleOnOpenPage(benchmark::State& state)
{
    ensureApplication();
    MemoryKeyValueStore defaults;
    AppSettings settings(defaults, pellwick::testing::quietLoginItems());
    settings.setRules(manyRules(static_cast<int>(state.range(0))));
    std::unique_ptr<QWidget> page(openPage<RulesSettingsPage>(settings));
    auto* stepper = page->findChild<VelmStepper*>(RulesSettingsPage::controlName("cpu", settings.rules().first().id));
    if (!stepper) {
        state.SkipWithError("no stepper");
        return;
    }
    bool up = true;
    for (auto _ : state) {
        (up ? stepper->incrementButton() : stepper->decrementButton())->click();
        up = !up;
    }
}
BENCHMARK(BM_EditOneRuleOnOpenPage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A settings file holding `count` rules and `count` ignored entries, read at start (and written
// back where the start changes it).
void BM_LoadSettingsWithLongLists(benchmark::State& state)
{
    ensureApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    {
        JsonFileStore file(path);
        AppSettings settings(file, pellwick::testing::quietLoginItems());
        settings.setRules(manyRules(static_cast<int>(state.range(0))));
        settings.setIgnoredIdentities(manyIdentities(static_cast<int>(state.range(0))));
    }
    quint64 writes = 0;
    for (auto _ : state) {
        JsonFileStore file(path);
        AppSettings settings(file, pellwick::testing::quietLoginItems());
        benchmark::DoNotOptimize(settings.rules().size());
        writes = file.writes();
    }
    // Each write at start costs the whole file, lists included.
    state.counters["file_writes"] = static_cast<double>(writes);
}
BENCHMARK(BM_LoadSettingsWithLongLists)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Switching notifications on and off beside long lists: the lists did not change.
void BM_PersistBesideLongLists(benchmark::State& state)
{
    ensureApplication();
    MemoryKeyValueStore defaults;
    AppSettings settings(defaults, pellwick::testing::quietLoginItems());
    settings.setRules(manyRules(static_cast<int>(state.range(0))));
    settings.setIgnoredIdentities(manyIdentities(static_cast<int>(state.range(0))));
    bool on = false;
    for (auto _ : state) {
        settings.setNotificationsEnabled(on);
        on = !on;
    }
}
BENCHMARK(BM_PersistBesideLongLists)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The companion's counters reach the settings file about once a minute: each write here changes
// only the growth state beside `count` rules and `count` ignored entries, as the running
// program's timer does. The CPU time is the encoding and writing of the file (the wait for the
// disk to sync counts in the real time only); file_MB is what each write puts on disk, heap_MB
// what the settings and the store hold between writes.
void BM_CounterWriteBesideLongLists(benchmark::State& state)
{
    ensureApplication();
    malloc_trim(0);
    const double heapAtStart = heapMegabytes();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    JsonFileStore file(path);
    AppSettings settings(file, pellwick::testing::quietLoginItems());
    settings.setRules(manyRules(static_cast<int>(state.range(0))));
    settings.setIgnoredIdentities(manyIdentities(static_cast<int>(state.range(0))));
    file.flush();
    const quint64 writesBefore = file.writes();
    double seconds = 0;
    for (auto _ : state) {
        seconds += 60;
        file.setValueLater(QStringLiteral("companionGrowth_v1"),
                           QByteArray(R"({"companionSeconds":)") + QByteArray::number(seconds) + "}");
        file.flush();
    }
    if (file.writes() - writesBefore != static_cast<quint64>(state.iterations()))
        state.SkipWithError("a counter write did not reach the file");
    state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);
    // What the store and the settings hold between writes (the encoded file kept included).
    malloc_trim(0);
    state.counters["heap_MB"] = heapMegabytes() - heapAtStart;
}
BENCHMARK(BM_CounterWriteBesideLongLists)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();

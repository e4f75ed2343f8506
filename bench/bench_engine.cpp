// The monitor's main loop: one whole tick on this machine (the row source and the tick
// itself), the tick alone over 2,000 made-up processes, and the sampler's cost beside a
// bare read of every /proc/<pid>/stat.
#include "bare_proc_read.h"
#include "core/app_settings.h"
#include "monitor/monitor_engine.h"
#include "monitor/kernel_process_sampler.h"
#include "platform/key_value_store.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <cstdio>

using namespace pellwick;

namespace {

// Keeps the engine's own loop still: the benchmark calls the tick itself.
class IdleDispatcher : public SamplingDispatcher {
public:
    void dispatch(ProcessSampling&, Done) override {}
};

LoginItemService quietLogin()
{
    return LoginItemService{[] { return LoginItemStatus::notRegistered; }, [] { return std::nullopt; },
                            [] { return std::nullopt; }, [] {}};
}

struct Bench {
    MemoryKeyValueStore store;
    AppSettings settings{store, quietLogin()};
    KernelProcessSampler sampler;
    std::unique_ptr<MonitorEngine> engine;

    Bench()
    {
        settings.setNotificationsEnabled(false);
        MonitorEngine::Ports ports;
        ports.sampling = &sampler;
        ports.dispatcher = std::make_unique<IdleDispatcher>();
        engine = std::make_unique<MonitorEngine>(settings, std::move(ports));
    }
};

// 2,000 processes of one user in a forest of shallow trees, a few of them busy, some with
// names that hold protection tokens, and a rule for one of them.
std::vector<ProcessSample> syntheticRows()
{
    std::vector<ProcessSample> rows;
    const char* names[] = {"worker", "renderer", "indexer", "python3", "spotify", "helper", "node", "backup"};
    for (qint32 i = 0; i < 2000; ++i) {
        ProcessSample s;
        s.pid = 1000 + i;
        s.parentPID = i % 10 == 0 ? 1 : 1000 + (i / 10) * 10;
        s.userID = 1000;
        s.cpuPercent = i % 50 == 0 ? 120.0 : (i % 7) * 0.4;
        s.state = QStringLiteral("S");
        s.name = QString::fromLatin1(names[i % 8]);
        s.executablePath = QStringLiteral("/opt/app%1/bin/").arg(i % 40) + s.name;
        s.instance = ProcessInstance{s.pid, 1000, s.parentPID, 1'699'000'000u + static_cast<quint64>(i), 0,
                                     s.executablePath};
        rows.push_back(std::move(s));
    }
    return rows;
}

void BM_TickOnThisMachine(benchmark::State& state)
{
    Bench b;
    double now = 1'700'000'000.0;
    size_t processes = 0;
    for (auto _ : state) {
        const SamplingResult result = b.sampler.sample();
        now += 3;
        b.engine->consume(result.samples, now);
        processes = result.samples.size();
    }
    state.counters["processes"] = static_cast<double>(processes);
}
BENCHMARK(BM_TickOnThisMachine)->Unit(benchmark::kMillisecond);

void BM_Consume2000Rows(benchmark::State& state)
{
    Bench b;
    b.settings.setRules({AutoTerminationRule(QStringLiteral("/opt/app3/bin/backup"), QStringLiteral("Backup"), 50,
                                             120, 300)});
    const std::vector<ProcessSample> rows = syntheticRows();
    double now = 1'700'000'000.0;
    for (auto _ : state) {
        now += 3;
        b.engine->consume(rows, now);
        benchmark::DoNotOptimize(b.engine->processes().data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows.size()));
}
BENCHMARK(BM_Consume2000Rows)->Unit(benchmark::kMicrosecond);

// What the kernel alone costs: one read of every /proc/<pid>/stat.
size_t readEveryStat()
{
    return pellwick::bench::bareStatReads();
}

void BM_SamplerSample(benchmark::State& state)
{
    KernelProcessSampler sampler;
    for (auto _ : state)
        benchmark::DoNotOptimize(sampler.sample().samples.size());
}
BENCHMARK(BM_SamplerSample)->Unit(benchmark::kMillisecond);

void BM_BareProcStatRead(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(readEveryStat());
}
BENCHMARK(BM_BareProcStatRead)->Unit(benchmark::kMillisecond);

// Mean milliseconds of `runs` calls.
template <typename F>
double meanMilliseconds(int runs, F f)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        f();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6 / runs;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    KernelProcessSampler sampler;
    const double sample = meanMilliseconds(20, [&] { benchmark::DoNotOptimize(sampler.sample().samples.size()); });
    const double bare = meanMilliseconds(20, [] { benchmark::DoNotOptimize(readEveryStat()); });
    std::printf("sampler %.2f ms, bare /proc/<pid>/stat read %.2f ms, ratio %.1f\n", sample, bare,
                bare > 0 ? sample / bare : 0.0);
    return 0;
}

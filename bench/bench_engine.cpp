// The monitor's main loop: one whole tick on this machine (the row source and the tick
// itself), the tick alone over 2,000 made-up processes, and the sampler's cost beside a
// bare read of every /proc/<pid>/stat.
#include "bare_proc_read.h"
#include "idle_engine.h"
#include "monitor/kernel_process_sampler.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <cstdio>

using namespace pellwick;

namespace {

// The engine's own loop stays still: the benchmark calls the tick itself.
using Bench = bench::IdleEngine<KernelProcessSampler>;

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
    const std::vector<ProcessSample> rows = bench::syntheticRows(2000);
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

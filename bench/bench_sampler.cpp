// What one sampling costs on this machine: the program's row source (one pass over the
// kernel's process list), the ps runner beside it, and a bare read of every
// /proc/<pid>/stat as the floor. Ends with the three side by side as ratios, measured
// in alternation so that a busy machine weighs on all of them alike.
#include "bare_proc_read.h"
#include "monitor/kernel_process_sampler.h"
#include "monitor/process_sampler.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace pellwick;
using pellwick::bench::bareStatReads;

namespace {

std::vector<ProcessSample> psRows()
{
    ProcessSampler sampler;
    return ProcessSampler::parse(QString::fromUtf8(sampler.runPs().standardOutput));
}

void BM_BareStatReads(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bareStatReads());
}
BENCHMARK(BM_BareStatReads)->Unit(benchmark::kMicrosecond);

// One whole sample by a sampler, with the number of processes it saw.
template <typename Sampler>
void sampleWith(benchmark::State& state)
{
    Sampler sampler;
    size_t rows = 0;
    for (auto _ : state) {
        const SamplingResult r = sampler.sample();
        rows = r.samples.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["processes"] = static_cast<double>(rows);
}

void BM_RowSourceTick(benchmark::State& state)
{
    sampleWith<KernelProcessSampler>(state);
}
BENCHMARK(BM_RowSourceTick)->Unit(benchmark::kMicrosecond);

void BM_PsSample(benchmark::State& state)
{
    sampleWith<ProcessSampler>(state);
}
BENCHMARK(BM_PsSample)->Unit(benchmark::kMillisecond);

// The kernel half of a sample: identities, paths and shares for rows ps already gave.
void BM_CompleteRows(benchmark::State& state)
{
    ProcessSampler sampler;
    const std::vector<ProcessSample> rows = psRows();
    double now = 0;
    for (auto _ : state) {
        std::vector<ProcessSample> copy = rows;
        sampler.completeRows(copy, now += 2);
        benchmark::DoNotOptimize(copy);
    }
    state.counters["processes"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_CompleteRows)->Unit(benchmark::kMicrosecond);

void BM_Parse(benchmark::State& state)
{
    ProcessSampler sampler;
    const QString output = QString::fromUtf8(sampler.runPs().standardOutput);
    for (auto _ : state)
        benchmark::DoNotOptimize(ProcessSampler::parse(output));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMicrosecond);

template <typename F>
double seconds(F f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Each round: the floor, one tick of the row source, one ps sampling; medians of each.
    KernelProcessSampler rowSource;
    ProcessSampler ps;
    rowSource.sample();  // the first pass reads every lifetime's owner and executable
    ps.sample();
    std::vector<double> bare, tick, psRun;
    size_t processes = 0;
    for (int round = 0; round < 40; ++round) {
        bare.push_back(seconds([] { benchmark::DoNotOptimize(bareStatReads()); }));
        tick.push_back(seconds([&] { processes = rowSource.sample().samples.size(); }));
        if (round % 4 == 0)
            psRun.push_back(seconds([&] { benchmark::DoNotOptimize(ps.sample()); }));
    }
    const double b = median(bare), t = median(tick), p = median(psRun);
    std::printf("\n%zu processes, medians of alternating runs\n", processes);
    std::printf("bare readdir + open/read/close of every /proc/<pid>/stat: %8.3f ms  1.00 x\n", b * 1e3);
    std::printf("row source, one tick (the program's sampler):             %8.3f ms  %.2f x\n", t * 1e3, t / b);
    std::printf("ps runner with its kernel reads:                          %8.3f ms  %.2f x\n", p * 1e3, p / b);
    return 0;
}

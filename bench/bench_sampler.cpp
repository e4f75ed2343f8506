// What one sampling costs on this machine: the whole sampler (ps, kernel reads, shares),
// its kernel half alone, and a bare read of every /proc/<pid>/stat as the floor.
#include "monitor/process_sampler.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

using namespace pellwick;

namespace {

std::vector<int> listPids()
{
    std::vector<int> pids;
    DIR* dir = ::opendir("/proc");
    while (dirent* e = ::readdir(dir)) {
        int pid = 0;
        const char* p = e->d_name;
        for (; *p >= '0' && *p <= '9'; ++p)
            pid = pid * 10 + (*p - '0');
        if (*p == '\0' && pid > 0)
            pids.push_back(pid);
    }
    ::closedir(dir);
    return pids;
}

// The floor: list /proc and read every stat file once.
size_t bareStatReads()
{
    size_t bytes = 0;
    char path[64];
    char buf[1024];
    for (int pid : listPids()) {
        std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            bytes += static_cast<size_t>(n);
        ::close(fd);
    }
    return bytes;
}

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

void BM_Sample(benchmark::State& state)
{
    ProcessSampler sampler;
    size_t rows = 0;
    for (auto _ : state) {
        const SamplingResult r = sampler.sample();
        rows = r.samples.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["processes"] = static_cast<double>(rows);
}
BENCHMARK(BM_Sample)->Unit(benchmark::kMillisecond);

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
double secondsPerRun(F f, int runs)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    ProcessSampler sampler;
    const std::vector<ProcessSample> rows = psRows();
    double now = 0;
    const double bare = secondsPerRun([] { benchmark::DoNotOptimize(bareStatReads()); }, 50);
    const double whole = secondsPerRun([&] { benchmark::DoNotOptimize(sampler.sample()); }, 20);
    const double kernelHalf = secondsPerRun(
        [&] {
            std::vector<ProcessSample> copy = rows;
            sampler.completeRows(copy, now += 2);
            benchmark::DoNotOptimize(copy);
        },
        50);
    std::printf("\n%zu processes\n", rows.size());
    std::printf("bare read of every /proc/<pid>/stat: %.3f ms\n", bare * 1e3);
    std::printf("whole sample (ps + kernel reads):    %.3f ms  ratio %.1f\n", whole * 1e3, whole / bare);
    std::printf("kernel reads and shares only:        %.3f ms  ratio %.1f\n", kernelHalf * 1e3, kernelHalf / bare);
    return 0;
}

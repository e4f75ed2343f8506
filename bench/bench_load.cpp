// The monitor under load: one whole tick (the kernel's process list, the tick itself) with 1,000
// and with 5,000 extra sleeping processes started by the benchmark (and ended after it), with
// the program's memory; and the tick alone over 1,000 and 20,000 made-up rows. The summary
// prints each figure against the one at 1,000, so that a cost growing faster than the number
// of processes shows at once.
#include "idle_engine.h"
#include "monitor/kernel_process_sampler.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

using namespace pellwick;

namespace {

using Engine = bench::IdleEngine<KernelProcessSampler>;  // the program's own sampler

// Sleeping children that end with the benchmark, even when it is killed.
class SleepingProcesses {
public:
    explicit SleepingProcesses(int count)
    {
        const pid_t parent = ::getpid();
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() != parent)
                    ::_exit(0);
                for (;;)
                    ::pause();
            }
            if (pid < 0) {
                std::fprintf(stderr, "bench_load: could start only %d of %d processes: %s\n", i, count,
                             std::strerror(errno));
                break;
            }
            pids_.push_back(pid);
        }
    }
    ~SleepingProcesses()
    {
        for (const pid_t pid : pids_)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_)
            ::waitpid(pid, nullptr, 0);
    }
    size_t size() const { return pids_.size(); }

private:
    std::vector<pid_t> pids_;
};

// Resident and peak resident memory of this program, in KiB.
std::pair<double, double> memoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    double rss = 0;
    double peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                rss = line.mid(6).trimmed().split(' ').value(0).toDouble();
            else if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').value(0).toDouble();
        }
    }
    return {rss, peak};
}

struct Figure {
    double milliseconds = 0;
    double processes = 0;
    double rssKiB = 0;
};
std::map<std::pair<const char*, int>, Figure> g_figures;

void BM_TickWithSleepingProcesses(benchmark::State& state)
{
    const int extra = static_cast<int>(state.range(0));
    SleepingProcesses sleepers(extra);
    Engine e;
    double now = 1'700'000'000.0;
    size_t processes = 0;
    QElapsedTimer timer;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        timer.start();
        const SamplingResult result = e.sampler.sample();
        now += 3;
        e.engine->consume(result.samples, now);
        nanoseconds += timer.nsecsElapsed();
        processes = result.samples.size();
    }
    const auto [rss, peak] = memoryKiB();
    state.counters["processes"] = static_cast<double>(processes);
    state.counters["rss_KiB"] = rss;
    state.counters["peak_rss_KiB"] = peak;
    g_figures[{"tick", extra}] = {static_cast<double>(nanoseconds) / 1e6 / static_cast<double>(state.iterations()),
                                  static_cast<double>(processes), rss};
}
BENCHMARK(BM_TickWithSleepingProcesses)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ConsumeSyntheticRows(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Engine e;
    e.settings.setRules({AutoTerminationRule(QStringLiteral("/opt/app3/bin/backup"), QStringLiteral("Backup"), 50,
                                             120, 300)});
    const std::vector<ProcessSample> rows = bench::syntheticRows(count);
    double now = 1'700'000'000.0;
    QElapsedTimer timer;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        now += 3;
        timer.start();
        e.engine->consume(rows, now);
        nanoseconds += timer.nsecsElapsed();
        benchmark::DoNotOptimize(e.engine->processes().data());
    }
    state.SetItemsProcessed(state.iterations() * count);
    g_figures[{"consume", count}] = {static_cast<double>(nanoseconds) / 1e6 / static_cast<double>(state.iterations()),
                                     static_cast<double>(count), memoryKiB().first};
}
BENCHMARK(BM_ConsumeSyntheticRows)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

void printRatio(const char* what, int small, int large)
{
    const auto a = g_figures.find({what, small});
    const auto b = g_figures.find({what, large});
    if (a == g_figures.end() || b == g_figures.end() || a->second.milliseconds <= 0)
        return;
    const double rowsRatio = b->second.processes / a->second.processes;
    const double timeRatio = b->second.milliseconds / a->second.milliseconds;
    std::printf("%-8s %6.0f rows %9.3f ms | %6.0f rows %9.3f ms | rows x%.2f, time x%.2f, per row x%.2f\n", what,
                a->second.processes, a->second.milliseconds, b->second.processes, b->second.milliseconds, rowsRatio,
                timeRatio, timeRatio / rowsRatio);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nGrowth against 1,000 (per row x1.00 is linear):\n");
    printRatio("tick", 1000, 5000);
    printRatio("consume", 1000, 20000);
    const auto small = g_figures.find({"tick", 1000});
    const auto large = g_figures.find({"tick", 5000});
    if (small != g_figures.end() && large != g_figures.end())
        std::printf("memory after a tick: %.0f KiB with %.0f processes, %.0f KiB with %.0f processes\n",
                    small->second.rssKiB, small->second.processes, large->second.rssKiB, large->second.processes);
    return 0;
}

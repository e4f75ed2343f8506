// The sampler over the kernel's process list, against processes the test starts itself
// and against the ps runner on the same machine.
#include "monitor/kernel_process_sampler.h"

#include "monitor/process_sampler.h"
#include "monitor/safety_evaluator.h"
#include "support/fakes.h"
#include "support/monitor_fakes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <map>
#include <set>
#include <thread>

extern char** environ;

using namespace pellwick;
using namespace pellwick::testing;

namespace {

struct Child {
    pid_t pid = -1;
    ~Child()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// Starts `program` (a copy of sleep under another name) for 30 seconds.
void spawnCopy(Child& c, const QString& program)
{
    const QByteArray path = QFile::encodeName(program);
    char arg1[] = "30";
    char* argv[] = {const_cast<char*>(path.constData()), arg1, nullptr};
    ASSERT_EQ(::posix_spawn(&c.pid, path.constData(), nullptr, nullptr, argv, environ), 0);
}

QString copyOfSleep(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), path));
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return path;
}

const ProcessSample* find(const std::vector<ProcessSample>& samples, pid_t pid)
{
    for (const auto& s : samples)
        if (s.pid == pid)
            return &s;
    return nullptr;
}

// Samples until `pid` appears under `name` (its exec may still be under way).
std::optional<ProcessSample> waitForRow(ProcessSampling& sampler, pid_t pid, const QString& name)
{
    for (int i = 0; i < 400; ++i) {
        const SamplingResult r = sampler.sample();
        if (const ProcessSample* s = find(r.samples, pid); s && s->name == name)
            return *s;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

double bootSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_BOOTTIME, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

TEST(KernelProcessSampler, NamesAreTheKernelsOwnInUtf8)
{
    QTemporaryDir dir;
    Child child;
    spawnCopy(child, copyOfSleep(dir, QStringLiteral("한글앱")));
    KernelProcessSampler kernelSampler;
    const auto row = waitForRow(kernelSampler, child.pid, QStringLiteral("한글앱"));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->executablePath, dir.filePath(QStringLiteral("한글앱")));

    // ps under the C locale escapes every byte above 127; its runner takes the kernel's name.
    ProcessSampler psSampler;
    const auto psRow = waitForRow(psSampler, child.pid, QStringLiteral("한글앱"));
    ASSERT_TRUE(psRow.has_value());
}

TEST(KernelProcessSampler, ASessionProcessReplacedOnDiskStaysProtected)
{
    QTemporaryDir dir;
    const QString path = copyOfSleep(dir, QStringLiteral("pipewire"));
    Child child;
    spawnCopy(child, path);
    KernelProcessSampler sampler;
    ASSERT_TRUE(waitForRow(sampler, child.pid, QStringLiteral("pipewire")).has_value());

    // A package upgrade: the running binary is removed and a new one put in its place.
    ASSERT_TRUE(QFile::remove(path));
    copyOfSleep(dir, QStringLiteral("pipewire"));
    KernelProcessSampler fresh;  // nothing remembered from before the upgrade
    const SamplingResult r = fresh.sample();
    const ProcessSample* row = find(r.samples, child.pid);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->executablePath, path);
    ASSERT_TRUE(row->instance.has_value());
    EXPECT_EQ(row->instance, ProcessInstance::read(child.pid)) << "the termination gate reads the same identity";

    FakeClock clock(1'700'000'000);
    ScriptedForegroundSource source;
    ActivityTracker tracker(source, clock);
    const SafetyDecision decision =
        SafetyEvaluator().evaluate(*row, SafetySettings{}, tracker, std::nullopt, clock.now());
    EXPECT_EQ(decision.kind, ProtectionKind::system);
    EXPECT_TRUE(decision.blocksAutomaticTermination);
    EXPECT_TRUE(decision.blocksManualTermination);
}

TEST(KernelProcessSampler, AYoungSpinnersFirstReadingMatchesTheScheduler)
{
    // A single-threaded spinner about 1.75 s old, first seen now: its reading must agree
    // with the scheduler's own account of the time it ran, whatever sampler reads it.
    const double aim = 1.75;
    for (const bool viaPs : {false, true}) {
        SCOPED_TRACE(viaPs ? "ps runner" : "kernel list");
        Child spinner;
        const double started = bootSeconds();
        spinner.pid = ::fork();
        ASSERT_GE(spinner.pid, 0);
        if (spinner.pid == 0) {
            volatile unsigned long n = 0;
            for (;;)
                n = n + 1;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(aim - (bootSeconds() - started)));

        std::unique_ptr<ProcessSampling> sampler;
        if (viaPs)
            sampler = std::make_unique<ProcessSampler>();
        else
            sampler = std::make_unique<KernelProcessSampler>();
        // The sampler reads the spinner at some moment between these two readings of the
        // scheduler; on a busy machine its share can change while the sampler runs, so the
        // reading is held to the range the two moments allow.
        const auto ranSoFar = [&spinner] {
            QFile schedstat(QStringLiteral("/proc/%1/schedstat").arg(spinner.pid));
            EXPECT_TRUE(schedstat.open(QIODevice::ReadOnly));
            return schedstat.readAll().split(' ').value(0).toDouble() / 1e9;
        };
        const double ranBefore = ranSoFar();
        const double before = bootSeconds();
        const SamplingResult r = sampler->sample();
        const double after = bootSeconds();
        const double ranAfter = ranSoFar();
        const ProcessSample* row = find(r.samples, spinner.pid);
        ASSERT_NE(row, nullptr);
        const double lowest = ranBefore / (after - started) * 100;
        const double highest = ranAfter / (before - started) * 100;
        std::cout << "[ note     ] read " << row->cpuPercent << "%, the scheduler says " << lowest << "% to "
                  << highest << "%\n";
        // Ten points for the kernel's whole clock ticks and the rounding of the process's age.
        EXPECT_GE(row->cpuPercent, lowest - 10.0);
        EXPECT_LE(row->cpuPercent, highest + 10.0);
        EXPECT_LE(row->cpuPercent, 115.0) << "one thread cannot use more than a core";
    }
}

TEST(KernelProcessSampler, SameProcessesParentsUsersAndPathsAsPs)
{
    KernelProcessSampler kernelSampler;
    ProcessSampler psSampler;
    // Processes start and end between the listings, which are taken in the order a, b, c.
    // A process at least ten seconds old in one listing was alive at the one before it:
    // ps must list every such process of c, and a every such process of ps.
    const SamplingResult a = kernelSampler.sample();
    const SamplingResult b = psSampler.sample();
    const SamplingResult c = kernelSampler.sample();
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
    constexpr double settled = 10;
    std::map<qint32, const ProcessSample*> before, listedByPs, after;
    for (const auto& s : a.samples)
        before[s.pid] = &s;
    for (const auto& s : b.samples)
        listedByPs[s.pid] = &s;
    for (const auto& s : c.samples)
        after[s.pid] = &s;
    for (const ProcessSample& s : c.samples) {
        if (s.elapsedSeconds >= settled + 1) {
            EXPECT_TRUE(listedByPs.count(s.pid)) << "ps misses " << s.pid << " " << s.name.toStdString();
        }
    }

    size_t compared = 0;
    for (const ProcessSample& ps : b.samples) {
        if (ps.elapsedSeconds < settled)
            continue;
        const auto x = before.find(ps.pid);
        ASSERT_NE(x, before.end()) << "the kernel list misses " << ps.pid << " " << ps.name.toStdString();
        const auto y = after.find(ps.pid);
        const ProcessSample& k = *x->second;
        if (y == after.end() || k.instance != y->second->instance || k.parentPID != y->second->parentPID ||
            k.name != y->second->name || k.executablePath != y->second->executablePath ||
            k.state != y->second->state)
            continue;  // ended, reparented, renamed or replaced by an exec meanwhile
        if (ps.executablePath.isEmpty() && !k.executablePath.isEmpty())
            continue;  // ps met it while it was exiting, when its executable link no longer reads
        SCOPED_TRACE(ps.name.toStdString());
        ++compared;
        EXPECT_EQ(k.parentPID, ps.parentPID);
        EXPECT_EQ(k.userID, ps.userID);
        if (k.instance) {  // kernel workers rename themselves with every job they take
            EXPECT_EQ(k.name, ps.name);
        }
        EXPECT_EQ(k.executablePath, ps.executablePath);
        EXPECT_EQ(k.instance, ps.instance);
        EXPECT_EQ(k.state.size(), 1);
    }
    EXPECT_GE(compared, 5u);
    // And nothing the kernel lists twice.
    std::set<qint32> pids;
    for (const auto& s : a.samples)
        EXPECT_TRUE(pids.insert(s.pid).second) << s.pid;
}

TEST(KernelProcessSampler, RowsFromAScriptedKernel)
{
    FakeProcessKernel kernel;  // 100 ticks a second, 1000 s since boot
    auto& old = kernel.add(40, 1000, 1, QStringLiteral("/usr/bin/old"));
    old.startTicks = 900 * 100;  // 100 s old
    old.cpuTicks = 2500;         // 25 s of CPU
    old.name = QStringLiteral("old");
    old.state = QStringLiteral("S");
    auto& young = kernel.add(41, 1000, 40, QString());
    young.startTicks = 99'950;  // half a second old
    young.name = QStringLiteral("young");
    KernelProcessSampler sampler(&kernel);

    SamplingResult r = sampler.sample();
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.samples.size(), 2u);
    const ProcessSample& a = r.samples[0];
    EXPECT_EQ(a.pid, 40);
    EXPECT_EQ(a.parentPID, 1);
    EXPECT_EQ(a.userID, 1000u);
    EXPECT_EQ(a.name, "old");
    EXPECT_EQ(a.state, "S");
    EXPECT_EQ(a.executablePath, "/usr/bin/old");
    EXPECT_DOUBLE_EQ(a.elapsedSeconds, 100);
    EXPECT_DOUBLE_EQ(a.cpuPercent, 25);  // its average since it started
    ASSERT_TRUE(a.instance.has_value());
    EXPECT_EQ(a.instance->startSeconds, old.startSeconds);
    // No executable: listed, but without a verified identity; too young for a figure.
    EXPECT_FALSE(r.samples[1].instance.has_value());
    EXPECT_EQ(r.samples[1].cpuPercent, 0);

    // Three seconds later: the share of those three seconds.
    kernel.setSecondsSinceBoot(1003);
    kernel.at(40).cpuTicks += 150;
    r = sampler.sample();
    EXPECT_DOUBLE_EQ(r.samples[0].cpuPercent, 50);

    // A reading carried over from an earlier pass keeps the figure; the next fresh one is
    // the share since the last fresh one: 120 ticks over six seconds.
    kernel.setSecondsSinceBoot(1006);
    kernel.at(40).fresh = false;
    r = sampler.sample();
    EXPECT_DOUBLE_EQ(r.samples[0].cpuPercent, 50);
    kernel.setSecondsSinceBoot(1009);
    kernel.at(40).fresh = true;
    kernel.at(40).cpuTicks += 120;
    r = sampler.sample();
    EXPECT_DOUBLE_EQ(r.samples[0].cpuPercent, 20);
}

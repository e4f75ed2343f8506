// Against processes the test starts itself: identities, signals and CPU shares as the
// kernel really reports them.
#include "core/process_instance.h"
#include "support/process_samples.h"
#include "monitor/process_sampler.h"
#include "monitor/process_termination_gate.h"

#include <QFile>

#include <gtest/gtest.h>

#include <iostream>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

using namespace pellwick;

namespace {

// A child that is killed and reaped when the test ends, whatever happens.
struct Child {
    pid_t pid = -1;
    bool reaped = false;
    ~Child()
    {
        if (pid > 0 && !reaped) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    int reap()
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        reaped = true;
        return status;
    }
    bool running() const
    {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }
};

void spawnSleep(Child& c)
{
    char arg0[] = "sleep";
    char arg1[] = "30";
    char* argv[] = {arg0, arg1, nullptr};
    ASSERT_EQ(::posix_spawn(&c.pid, "/bin/sleep", nullptr, nullptr, argv, environ), 0);
}

double monotonic()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Forked children; only async-signal-safe calls after fork. A spinner that stops: spins
// for `spin` seconds, reports on `done`, then sleeps forever.
void spawnSpinThenSleep(Child& c, double spin, int done)
{
    c.pid = ::fork();
    ASSERT_GE(c.pid, 0);
    if (c.pid == 0) {
        const double start = monotonic();
        volatile unsigned long n = 0;
        while (monotonic() - start < spin)
            n = n + 1;
        const char byte = 1;
        (void)!::write(done, &byte, 1);
        for (;;)
            ::pause();
    }
}

// A spinner that starts: sleeps until a byte arrives on `go`, then spins forever.
void spawnSleepThenSpin(Child& c, int go)
{
    c.pid = ::fork();
    ASSERT_GE(c.pid, 0);
    if (c.pid == 0) {
        char byte = 0;
        while (::read(go, &byte, 1) < 0) {
        }
        volatile unsigned long n = 0;
        for (;;)
            n = n + 1;
    }
}

std::optional<ProcessInstance> waitForInstance(pid_t pid)
{
    // posix_spawn returns once the child exists; its exec may still be under way.
    for (int i = 0; i < 200; ++i) {
        auto instance = ProcessInstance::read(pid);
        if (instance && instance->executablePath.endsWith("/sleep"))
            return instance;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

ProcessSample sampleFor(const ProcessInstance& i)
{
    ProcessSample s = pellwick::testing::verifiedSample(i, QStringLiteral("sleep"));
    s.state.clear();
    return s;
}

const ProcessSample* find(const SamplingResult& r, pid_t pid)
{
    for (const auto& s : r.samples)
        if (s.pid == pid)
            return &s;
    return nullptr;
}

}  // namespace

TEST(RealProcess, InstanceIsStableWhileAliveAndGoneWhenReaped)
{
    Child child;
    spawnSleep(child);
    const auto first = waitForInstance(child.pid);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(ProcessInstance::read(child.pid), first);
    EXPECT_EQ(first->parentPID, ::getpid());
    EXPECT_EQ(first->userID, ::geteuid());
    ::kill(child.pid, SIGKILL);
    child.reap();
    EXPECT_FALSE(ProcessInstance::read(child.pid).has_value());
}

TEST(RealProcess, GateSignalsExactlyTheRequestedProcess)
{
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "force quit" : "quit");
        Child target;
        Child bystander;
        spawnSleep(target);
        spawnSleep(bystander);
        const auto instance = waitForInstance(target.pid);
        ASSERT_TRUE(instance.has_value());
        ASSERT_TRUE(waitForInstance(bystander.pid).has_value());

        const auto result = ProcessTerminationGate::request(sampleFor(*instance), sampleFor(*instance),
                                                            SafetyDecision::allowed(), false, false, force);
        EXPECT_EQ(result, ProcessTerminationResult::success());
        const int status = target.reap();
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), force ? SIGKILL : SIGTERM);
        EXPECT_TRUE(bystander.running());
    }
}

TEST(RealProcess, GateRefusesAProcessThatEndedSinceTheListing)
{
    Child child;
    spawnSleep(child);
    const auto instance = waitForInstance(child.pid);
    ASSERT_TRUE(instance.has_value());
    ::kill(child.pid, SIGKILL);
    child.reap();
    const auto result = ProcessTerminationGate::request(sampleFor(*instance), sampleFor(*instance),
                                                        SafetyDecision::allowed(), false, false, false);
    EXPECT_EQ(result.kind, ProcessTerminationResult::Kind::protectedBy);
}

TEST(RealProcess, CpuShareFollowsRecentUse)
{
    int donePipe[2];
    int goPipe[2];
    ASSERT_EQ(::pipe(donePipe), 0);
    ASSERT_EQ(::pipe(goPipe), 0);
    Child stops;   // spins, then sleeps
    Child starts;  // sleeps, then spins
    spawnSpinThenSleep(stops, 1.0, donePipe[1]);
    spawnSleepThenSpin(starts, goPipe[0]);
    ProcessSampler sampler;

    // The time each child really ran, from the scheduler's own account (nanoseconds), to
    // tell a wrong figure from a machine too busy to give the spinner a whole core.
    auto ranSeconds = [](pid_t pid) {
        QFile f(QStringLiteral("/proc/%1/schedstat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            return -1.0;
        return f.readAll().split(' ').value(0).toDouble() / 1e9;
    };
    // The sampler reads each process somewhere within its pass, so the scheduler's account
    // is taken on both sides of every pass: the window the figure covers lies between them.
    struct Reading {
        double starts = -1, stops = -1;
        double ranBefore = 0, ranAfter = 0;  // the spinner's run time on either side of the pass
        double before = 0, after = 0;        // the clock on either side of the pass
    };
    auto take = [&] {
        Reading reading;
        reading.before = monotonic();
        reading.ranBefore = ranSeconds(starts.pid);
        SamplingResult r = sampler.sample();
        reading.ranAfter = ranSeconds(starts.pid);
        reading.after = monotonic();
        EXPECT_TRUE(r.ok());
        const ProcessSample* a = find(r, starts.pid);
        const ProcessSample* b = find(r, stops.pid);
        EXPECT_TRUE(a && b);
        reading.starts = a ? a->cpuPercent : -1;
        reading.stops = b ? b->cpuPercent : -1;
        return reading;
    };
    auto waitUntil = [](double t) {
        const double wait = t - monotonic();
        if (wait > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    };

    const Reading first = take();  // both first seen
    // The switch: one has stopped spinning, the other starts now.
    char byte = 0;
    pollfd done{donePipe[0], POLLIN, 0};
    ASSERT_EQ(::poll(&done, 1, 30'000), 1);
    ASSERT_EQ(::read(donePipe[0], &byte, 1), 1);
    ASSERT_EQ(::write(goPipe[1], &byte, 1), 1);

    // Two samples after the switch, each at least a second after the one before.
    waitUntil(std::max(first.after + 1.05, monotonic() + 0.1));
    const Reading second = take();
    waitUntil(second.after + 1.2);
    const Reading third = take();
    for (int fd : {donePipe[0], donePipe[1], goPipe[0], goPipe[1]})
        ::close(fd);

    // What the spinner can have used within the third figure's window, at least and at most;
    // the kernel counts in whole clock ticks, one of which each reading may lose, and each
    // account may lag the running slice by a tick of the scheduler.
    const double tick = 1.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    const double least = (third.ranBefore - second.ranAfter - 4 * tick) / (third.after - second.before) * 100;
    const double most = (third.ranAfter - second.ranBefore + 4 * tick) / (third.before - second.after) * 100;
    EXPECT_GE(third.starts, least - 2) << "the scheduler's account: " << least << " to " << most;
    EXPECT_LE(third.starts, most + 2) << "the scheduler's account: " << least << " to " << most;
    if (least < 90)  // a loaded machine: the spinner got less than a core, and the figure must say so
        std::cout << "[ note     ] the spinner got at least " << least << "% of a core\n";
    EXPECT_LT(std::min(second.stops, third.stops), 5.0);
}

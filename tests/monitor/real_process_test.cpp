// Against processes the test starts itself: identities, signals and CPU shares as the
// kernel really reports them.
#include "core/process_instance.h"
#include "monitor/process_sampler.h"
#include "monitor/process_termination_gate.h"

#include <QFile>

#include <gtest/gtest.h>

#include <iostream>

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

// Forked child: sleeps `idle` seconds, then spins `spin` seconds (forever when negative),
// then sleeps forever. Only async-signal-safe calls after fork.
void spawnWorker(Child& c, double idle, double spin)
{
    c.pid = ::fork();
    ASSERT_GE(c.pid, 0);
    if (c.pid == 0) {
        const double start = monotonic();
        while (monotonic() - start < idle) {
            timespec d{0, 10'000'000};
            ::nanosleep(&d, nullptr);
        }
        const double spinStart = monotonic();
        volatile unsigned long n = 0;
        while (spin < 0 || monotonic() - spinStart < spin)
            n = n + 1;
        for (;;)
            ::pause();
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
    ProcessSample s;
    s.pid = i.pid;
    s.parentPID = i.parentPID;
    s.userID = i.userID;
    s.name = "sleep";
    s.executablePath = i.executablePath;
    s.instance = i;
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
    Child starts;  // idle for a second, then spins
    Child stops;   // spins for 1.5 s, then idles
    spawnWorker(starts, 1.0, -1);
    spawnWorker(stops, 0.0, 1.5);
    const double t0 = monotonic();
    ProcessSampler sampler;

    // The time each child really ran, from the scheduler's own account (nanoseconds), to
    // tell a wrong figure from a machine too busy to give the spinner a whole core.
    auto ranSeconds = [](pid_t pid) {
        QFile f(QStringLiteral("/proc/%1/schedstat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            return -1.0;
        return f.readAll().split(' ').value(0).toDouble() / 1e9;
    };
    struct Reading {
        double starts, stops, startsRan, at;
    };
    auto at = [&](double t) {
        const double wait = t0 + t - monotonic();
        if (wait > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        SamplingResult r = sampler.sample();
        EXPECT_TRUE(r.ok());
        const ProcessSample* a = find(r, starts.pid);
        const ProcessSample* b = find(r, stops.pid);
        EXPECT_TRUE(a && b);
        return Reading{a ? a->cpuPercent : -1, b ? b->cpuPercent : -1, ranSeconds(starts.pid), monotonic()};
    };
    at(0.05);                     // both first seen
    const auto second = at(1.6);  // the first has spun a little, the second has just stopped
    const auto third = at(2.8);
    const double truth = (third.startsRan - second.startsRan) / (third.at - second.at) * 100;
    if (truth >= 95) {
        EXPECT_GE(std::max(second.starts, third.starts), 90.0);
    } else {
        // A loaded machine: the spinner got less than a core, and the figure must say so.
        std::cout << "[ note     ] the spinner got only " << truth << "% of a core\n";
        EXPECT_NEAR(third.starts, truth, 15.0);
    }
    EXPECT_LT(std::min(second.stops, third.stops), 5.0);
}

#include "monitor/activity_tracker.h"
#include "monitor/notification_service.h"
#include "monitor/warning_limiter.h"

#include "core/localization.h"
#include "support/fakes.h"
#include "support/monitor_fakes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pellwick;
using namespace pellwick::testing;

TEST(ActivityTracker, StampsComingAndLeaving)
{
    FakeClock clock(1000);
    FakeProcessKernel kernel;
    for (qint32 pid : {10, 11, 12})
        kernel.add(pid, 1000, 1);
    ScriptedForegroundSource source(10);
    ActivityTracker tracker(source, clock, &kernel);

    // The application in front at creation is stamped then.
    EXPECT_EQ(tracker.secondsSinceForegroundUse(10, 1000), 0.0);
    EXPECT_EQ(tracker.recentlyUsedPIDs(300, 1000), QSet<qint32>({10}));
    EXPECT_EQ(tracker.frontmostPID(), 10);

    clock.set(1100);
    source.setActive(11);  // 10 is left now: its window counts from here
    EXPECT_EQ(tracker.secondsSinceForegroundUse(10, 1100), 0.0);
    EXPECT_EQ(tracker.secondsSinceForegroundUse(11, 1100), 0.0);
    EXPECT_FALSE(tracker.secondsSinceForegroundUse(12, 1100).has_value());

    // Strictly within: exactly 300 s ago is out, 299.9 s is in.
    EXPECT_EQ(tracker.recentlyUsedPIDs(300, 1400), QSet<qint32>());
    EXPECT_EQ(tracker.recentlyUsedPIDs(300, 1399.9), QSet<qint32>({10, 11}));
    EXPECT_TRUE(tracker.recentlyUsedPIDs(std::nan(""), 1100).isEmpty());
    // A clock set back makes stamps lie in the future: they count as recent.
    EXPECT_EQ(tracker.recentlyUsedPIDs(1, 900), QSet<qint32>({10, 11}));
    EXPECT_LT(*tracker.secondsSinceForegroundUse(11, 900), 0);
}

TEST(ActivityTracker, ForgetsEndedProcessesAndReusedPids)
{
    FakeClock clock(1000);
    FakeProcessKernel kernel;
    kernel.add(10, 1000, 1);
    kernel.add(11, 1000, 1);
    ScriptedForegroundSource source(10);
    ActivityTracker tracker(source, clock, &kernel);
    source.setActive(11);

    kernel.remove(10);                  // ended
    kernel.at(11).startSeconds += 60;   // ended, and its pid now names another process
    EXPECT_TRUE(tracker.recentlyUsedPIDs(300, 1000).isEmpty());
    EXPECT_FALSE(tracker.secondsSinceForegroundUse(10, 1000).has_value());

    source.setActive(std::nullopt);
    tracker.processEnded(11);
    EXPECT_FALSE(tracker.secondsSinceForegroundUse(11, 1000).has_value());
}

// The engine hands its fresh process list over each tick: the pids it names with a verified
// lifetime are judged by it, without reading the kernel; the others still ask the kernel.
TEST(ActivityTracker, JudgesStampsByAFreshProcessList)
{
    FakeClock clock(1000);
    FakeProcessKernel kernel;
    for (qint32 pid : {10, 11, 12, 13})
        kernel.add(pid, 1000, 1);
    ScriptedForegroundSource source(10);
    ActivityTracker tracker(source, clock, &kernel);
    for (qint32 pid : {11, 12, 13})
        source.setActive(pid);

    const auto listed = [&kernel](qint32 pid, bool verified = true) {
        ProcessSample s;
        s.pid = pid;
        if (verified) {
            const KernelProcessRecord& r = kernel.at(pid);
            s.instance = ProcessInstance{pid, r.userID, r.parentPID, r.startSeconds, r.startMicroseconds,
                                         r.executablePath};
        }
        return s;
    };
    std::vector<ProcessSample> living{listed(10), listed(11), listed(12, false)};
    living[1].instance->startSeconds += 60;  // the list shows pid 11 naming another process now

    const int before = kernel.reads();
    // 10: listed, same lifetime, kept. 11: listed with another lifetime, forgotten.
    // 12: listed unverified, and 13: started after the list was taken: both asked of the kernel.
    EXPECT_EQ(tracker.recentlyUsedPIDs(300, 1000, living), QSet<qint32>({10, 12, 13}));
    EXPECT_EQ(kernel.reads() - before, 2);

    // Once a pid has been judged by the list, a tick with it listed reads nothing.
    kernel.remove(13);  // ended since: the kernel has the last word for pids the list lacks
    const int again = kernel.reads();
    EXPECT_EQ(tracker.recentlyUsedPIDs(300, 1000, {listed(10)}), QSet<qint32>({10, 12}));
    EXPECT_EQ(kernel.reads() - again, 2);
    EXPECT_EQ(tracker.recentlyUsedPIDs(300, 1000, {listed(10), listed(12)}), QSet<qint32>({10, 12}));
    EXPECT_EQ(kernel.reads() - again, 2);
}

TEST(NotificationService, WarningAndReport)
{
    FakeClock clock(1'700'000'123.9);
    RecordingNotifier sink;
    NotificationService service(sink, clock);

    service.notifyCandidate(4242, "Foo <b>", 125);
    ASSERT_EQ(sink.posted.size(), 1u);
    EXPECT_EQ(sink.posted[0].key, "candidate-4242");
    EXPECT_EQ(sink.posted[0].title, L("CPU를 오래 사용 중입니다"));
    EXPECT_EQ(sink.posted[0].body, L(QStringLiteral("Foo <b>"), "이(가) ", compactDuration(125),
                                     " 동안 평균 기준을 넘었습니다. Pellwick에서 확인하세요."));

    L10n::setLanguage(AppLanguage::korean);
    service.notifyCandidate(4242, "Foo", 125);
    EXPECT_EQ(sink.posted[1].body,
              "Foo이(가) " + compactDuration(125) + " 동안 평균 기준을 넘었습니다. Pellwick에서 확인하세요.");
    L10n::resetForTesting();

    service.notifyAutomaticTermination(-7, "Bar");
    EXPECT_EQ(sink.posted[2].key, "automatic--7-1700000123");
    clock.advance(1);
    service.notifyAutomaticTermination(-7, "Bar");
    EXPECT_NE(sink.posted[3].key, sink.posted[2].key);
    EXPECT_EQ(sink.posted[3].title, L("허용된 프로세스에 종료를 요청했습니다"));
}

TEST(WarningLimiter, OncePerProgramAMinuteAndAFewInAll)
{
    using V = WarningLimiter::Verdict;
    WarningLimiter limiter;
    const struct {
        double at;
        const char* program;
        V expected;
    } steps[] = {
        {0, "/usr/bin/a", V::show},
        {1, "/usr/bin/a", V::sameProgramShown},
        {2, "/usr/bin/b", V::show},
        {3, "/usr/bin/c", V::show},
        {4, "/usr/bin/d", V::tooMany},  // three in the last minute
        {59, "/usr/bin/d", V::tooMany},
        {60, "/usr/bin/d", V::show},  // the first of the three has left the window
        {60, "/usr/bin/a", V::tooMany},
        {62, "/usr/bin/a", V::show},  // a minute after its last warning, and room again
        {62, "/usr/bin/e", V::tooMany},
        {-1000, "/usr/bin/e", V::show},  // the clock was set back: earlier times have passed
        {-999, "/usr/bin/e", V::sameProgramShown},
        {std::nan(""), "/usr/bin/f", V::show},  // no time at all never holds a warning back for ever
    };
    for (const auto& s : steps)
        EXPECT_EQ(limiter.ask(QString::fromLatin1(s.program), s.at), s.expected) << s.program << " at " << s.at;
}

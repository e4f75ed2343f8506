/*
 * Feeds the engine made-up samplings at chosen times and checks the rows, totals, histories,
 * warnings and quit signals that come out. Times given to tick are seconds after T0, and the
 * history of a pid carries over from one tick to the next, so the spacing and order of ticks are
 * part of what is tested. The plain engine tests cover listing, time above the threshold, warnings
 * and inherited protection. A derived fixture adds one automatic rule and reports at which ticks a
 * signal was sent.
 */
#include "engine_fixture.h"

#include "core/localization.h"

#include <cmath>
#include <limits>
#include <map>

namespace pellwick::testing {
namespace {

// Keeps the engine's own order, so comparing the result checks sorting and filtering together.
std::vector<qint32> listedPIDs(const MonitorEngine& engine)
{
    std::vector<qint32> pids;
    for (const MonitoredProcess& r : engine.processes())
        pids.push_back(r.sample.pid);
    return pids;
}

TEST_F(EngineTest, RowsAreSortedByShareThenTimeAboveAndTheOwnProcessOnlyCounts)
{
    make();
    // Gives 10 a history, so that it leads 11 and 14 at the same share on the next tick. 20
    // appears only here, to show that an absent pid is forgotten.
    tick(0, {proc(10, 90), proc(20, 10)});
    // 13 at 0.5% falls under the 1% needed for a row, while 15 at exactly 1% gets one.
    tick(3, {proc(11, 90), proc(10, 90), proc(12, 95), proc(13, 0.5), proc(ownPID, 300), proc(14, 90),
             proc(15, 1)});
    // 10 has 3 s above the threshold; 11 and 14 are new (0 s) and keep their sampling order.
    EXPECT_EQ(listedPIDs(*engine), (std::vector<qint32>{12, 10, 11, 14, 15}));
    EXPECT_EQ(row(10)->secondsAboveThreshold, 3);
    // The sum is 666.5: it includes the own process and the unlisted 13, so the total is taken
    // over the sampling and not over the rows.
    EXPECT_DOUBLE_EQ(engine->totalCPU(), 90 + 90 + 95 + 0.5 + 300 + 90 + 1);
    EXPECT_EQ(engine->lastUpdated(), T0 + 3);
    EXPECT_FALSE(engine->history(ownPID));
    EXPECT_FALSE(engine->history(20));  // not seen any more
    EXPECT_TRUE(engine->history(13));   // seen, though not listed
}

TEST_F(EngineTest, AQuietProcessIsListedWhileItsTimeAboveCounts)
{
    settings.setCpuThreshold(0.5);
    make();
    tick(0, {proc(10, 0.6)});
    EXPECT_TRUE(engine->processes().empty());  // below 1% and no time above yet
    // The share is still below 1%, but 0.6 is over the threshold of 0.5 and the 3 s since the last
    // tick now count, which is enough for a row.
    tick(3, {proc(10, 0.6)});
    ASSERT_EQ(listedPIDs(*engine), std::vector<qint32>{10});
    EXPECT_EQ(engine->processes()[0].secondsAboveThreshold, 3);
}

TEST_F(EngineTest, AFigureThatIsNotANumberNeitherPoisonsTheTotalNorBreaksTheOrder)
{
    make();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN compares false with everything, so it would break the ordering a sort relies on and turn
    // a plain sum into NaN. The total has to be 40 + 60, and 10 gets no row.
    tick(0, {proc(10, nan), proc(11, 40), proc(12, 60)});
    EXPECT_EQ(engine->totalCPU(), 100);
    EXPECT_EQ(listedPIDs(*engine), (std::vector<qint32>{12, 11}));
}

// The time above the threshold of one process over ticks (threshold 80, interval 3 s, so
// a gap of more than 6 s restarts the history).
TEST_F(EngineTest, TimeAboveTheThresholdFollowsTheHistory)
{
    // The flags default to false, so an ordinary step is written with three numbers: the time, the
    // share, and the seconds above expected after that tick.
    struct Step {
        double at;
        double cpu;
        double expected;
        bool newLifetime = false;
        bool noInstance = false;
    };
    // A tick that is above credits the whole gap since the previous tick, whatever the share was
    // then: after 79.9 at +6 resets the time, 90 at +9 gives 3 and not 0. A share equal to the
    // threshold counts as above, as 80 at +9.5 shows. After the restart at +9.01, the tick at +12
    // gives 2.99.
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"adds the time between ticks", {{0, 90, 0}, {3, 90, 3}, {6, 85, 6}, {9.5, 80, 9.5}}},
        {"a tick below resets", {{0, 90, 0}, {3, 90, 3}, {6, 79.9, 0}, {9, 90, 3}}},
        {"exactly the maximum gap continues", {{0, 90, 0}, {6, 90, 6}}},
        {"a longer gap restarts", {{0, 90, 0}, {3, 90, 3}, {9.01, 90, 0}, {12, 90, 2.99}}},
        {"a clock that ran backwards restarts", {{10, 90, 0}, {13, 90, 3}, {11, 90, 0}, {14, 90, 3}}},
        {"the pid naming another process restarts", {{0, 90, 0}, {3, 90, 3}, {6, 90, 0, true}}},
        {"no verified identity never counts", {{0, 90, 0, false, true}, {3, 90, 0, false, true}}},
    };
    make();
    for (const Case& c : cases) {
        tick(-100, {});  // forget everything
        for (const Step& s : c.steps) {
            ProcessSample p = proc(42, s.cpu);
            // Only the microsecond part of the start time changes, which must already be enough
            // for a new lifetime.
            if (s.newLifetime)
                p.instance->startMicroseconds = 7;
            if (s.noInstance)
                p.instance.reset();
            tick(s.at, {p});
            const auto h = engine->history(42);
            // A history exists even for a sample without an instance; it just never gathers time.
            ASSERT_TRUE(h) << c.what;
            // Differences such as 12 - 9.01 are not exact in binary, hence the small tolerance.
            EXPECT_NEAR(h->secondsAboveThreshold, s.expected, 1e-6) << c.what << " at +" << s.at;
        }
    }
}

TEST_F(EngineTest, WarnsOncePerSpellAboveTheThreshold)
{
    settings.setRequiredDuration(6);
    make();
    // A spell, a quiet minute, and a second spell: one warning each.
    std::vector<double> warnedAt;
    for (double at = 0; at <= 84; at += 3) {
        // Above the threshold from +0 to +12 and again from +66. The tick at +66 already credits 3
        // s, so the second spell reaches the required 6 s at +69. That is 63 s after the first
        // warning, so the one-minute spacing per program does not hold it back.
        const double cpu = at < 15 || at >= 66 ? 90 : 50;
        const size_t before = notifier.posted.size();
        tick(at, {proc(42, cpu, 1, QStringLiteral("Foo"))});
        if (notifier.posted.size() > before)
            warnedAt.push_back(at);
    }
    EXPECT_EQ(warnedAt, (std::vector<double>{6, 69}));
    ASSERT_EQ(notifier.posted.size(), 2u);
    EXPECT_EQ(notifier.posted[0].key, QStringLiteral("candidate-42"));
    EXPECT_TRUE(notifier.posted[0].body.contains(QStringLiteral("Foo")));
}

// A program is warned about once a minute, however many of its processes are busy, and no
// more than a few warnings come in any minute; those held back come later.
TEST_F(EngineTest, WarningsAreSpacedPerProgramAndInAll)
{
    settings.setRequiredDuration(30);
    make();
    std::vector<ProcessSample> busy;
    for (qint32 pid = 100; pid < 110; ++pid)  // ten processes of one program
        busy.push_back(proc(pid, 95, 1, QStringLiteral("builder")));
    for (qint32 pid = 200; pid < 205; ++pid)  // five programs of one process each
        busy.push_back(proc(pid, 95, 1, QStringLiteral("tool%1").arg(pid)));

    // Warnings posted at each tick, keyed by its time, so that sliding windows can be summed
    // afterwards.
    std::map<double, int> perTick;
    for (double at = 0; at <= 180; at += 3) {
        const size_t before = notifier.posted.size();
        tick(at, busy);
        perTick[at] = static_cast<int>(notifier.posted.size() - before);
    }
    std::map<QString, int> perProgram;
    for (const auto& posted : notifier.posted) {
        // Keys have the form candidate-105, so the part after the dash gives the pid. Pids under
        // 200 belong to the shared program, and the others stand for a program each.
        const qint32 pid = posted.key.section(QLatin1Char('-'), 1).toInt();
        ++perProgram[pid < 200 ? QStringLiteral("builder") : posted.key];
    }
    // One shared program and five single ones make six. The loop runs to +180 so that warnings
    // held back by the limit have time to come out.
    EXPECT_EQ(perProgram.size(), 6u) << "every program is warned about in the end";
    EXPECT_EQ(perProgram[QStringLiteral("builder")], 1) << "one warning for the ten processes of one spell";
    for (double start = 0; start <= 180; start += 3) {
        int inWindow = 0;
        // The window is half open: a warning exactly one window after the start belongs to the
        // next one. Starting a window at each tick time catches a burst that straddles two fixed
        // minutes.
        for (auto it = perTick.lower_bound(start); it != perTick.end() && it->first < start + WarningLimiter::window; ++it)
            inWindow += it->second;
        EXPECT_LE(inWindow, WarningLimiter::mostPerWindow) << "in the minute from +" << start;
    }
}

// Thresholds and durations of 0 or below edited into the settings file: the machine's
// every process, idle kernel threads included, stays above them at once. They are read as
// the settings window's lowest values, and the warnings stay few.
TEST_F(EngineTest, StoredThresholdsOfZeroAndBelowBringNoFlood)
{
    const struct {
        double threshold;
        double duration;
    } cases[] = {{0, 0}, {-1, -1}, {0, -1}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "threshold " << c.threshold << ", duration " << c.duration);
        // Values are written to the store before AppSettings is built, so they arrive the way
        // stored settings do and not through the setters.
        MemoryKeyValueStore stored;
        stored.setValue(AppSettings::cpuThresholdKey, c.threshold);
        stored.setValue(AppSettings::requiredDurationKey, c.duration);
        AppSettings loaded(stored, quietLoginItems());
        // Makes the engine built by make use these settings and not the fixture's own.
        settingsInUse = &loaded;
        notifier.posted.clear();
        make();
        std::vector<ProcessSample> machine;
        // A share of 0 would meet a threshold of 0 or below, so these thousand processes would all
        // count as busy if the stored value were taken literally.
        for (qint32 pid = 2; pid < 1002; ++pid)  // idle threads, each with its own name
            machine.push_back(proc(pid, 0, 1, QStringLiteral("kworker/%1").arg(pid)));
        for (qint32 pid = 2000; pid < 2040; ++pid)  // and some busy programs
            machine.push_back(proc(pid, 60, 1, QStringLiteral("busy%1").arg(pid)));
        for (double at = 0; at <= 9; at += 3)
            tick(at, machine);
        EXPECT_LE(notifier.posted.size(), size_t(WarningLimiter::mostPerWindow)) << "in the first ten seconds";
        for (double at = 12; at <= 120; at += 3)
            tick(at, machine);
        // The ticks from +0 to +120 span two full windows, and the tick at +120 opens a third,
        // which is allowed one more warning.
        EXPECT_LE(notifier.posted.size(), size_t(2 * WarningLimiter::mostPerWindow + 1)) << "in two minutes";
        for (const auto& posted : notifier.posted)
            EXPECT_FALSE(posted.body.startsWith(QStringLiteral("kworker"))) << posted.body.toStdString();
        // The engine has to go first, since it works with the settings and store local to this
        // pass, which are destroyed at the end of it.
        engine.reset();
        settingsInUse = nullptr;
    }
}

TEST_F(EngineTest, AWarningWithheldWhileNotificationsAreOffIsNotSentLate)
{
    settings.setRequiredDuration(6);
    settings.setNotificationsEnabled(false);
    make();
    tick(0, {proc(42, 90)});
    tick(3, {proc(42, 90)});
    tick(6, {proc(42, 90)});
    // The spell is marked as dealt with although nothing was posted. This mark is what keeps the
    // tick at +9 quiet once notifications are on again.
    EXPECT_TRUE(engine->history(42)->notificationSent);
    settings.setNotificationsEnabled(true);
    tick(9, {proc(42, 90)});
    EXPECT_TRUE(notifier.posted.empty());
}

TEST_F(EngineTest, AnIgnoredProcessIsNotWarnedAboutUntilItLeavesTheList)
{
    settings.setRequiredDuration(6);
    const ProcessSample p = proc(42, 90);
    settings.ignore(p);
    make();
    for (double at : {0.0, 3.0, 6.0, 9.0})
        tick(at, {p});
    EXPECT_TRUE(notifier.posted.empty());
    // Unlike the case of notifications being off, ignoring leaves the mark unset. The time above
    // goes on counting, so the first tick after the process leaves the list warns at once.
    EXPECT_FALSE(engine->history(42)->notificationSent);
    EXPECT_TRUE(row(42)->isIgnored);
    settings.stopIgnoring(p.identity());
    tick(12, {p});
    EXPECT_EQ(notifier.posted.size(), 1u);
}

// A rule for /opt/work/spinner: 50% for 30 s, 60 s without a protection that blocks
// automatic quitting. Ticks every 3 s.
class AutomaticRuleTest : public EngineTest {
protected:
    // The rule is in place before the first tick, so its time and the background time both count
    // from there.
    AutomaticRuleTest()
    {
        settings.setRules({AutoTerminationRule(QStringLiteral("/opt/work/spinner"), QStringLiteral("Spinner"), 50, 30,
                                               60)});
        settings.setNotificationsEnabled(true);
        make();
    }
    ProcessSample spinner(double cpu = 90) const { return proc(42, cpu, 1, QStringLiteral("spinner")); }

    // Ticks every 3 s from `from` to `to`; returns the times at which a signal went out.
    std::vector<double> run(double from, double to, double cpu = 90)
    {
        // A signal is noticed by the sender's record growing during a tick. Histories persist
        // between calls, so a run that starts 3 s after the last one ended continues the same
        // observation.
        std::vector<double> signalled;
        for (double at = from; at <= to; at += 3) {
            const size_t before = sender.sent.size();
            tick(at, {spinner(cpu)});
            if (sender.sent.size() != before)
                signalled.push_back(at);
        }
        return signalled;
    }
};

TEST_F(AutomaticRuleTest, ASatisfiedRuleSendsOneQuitRequestAndReports)
{
    // The 30 s above the rule's threshold are reached at +30, but the background time is only 57 s
    // at +57, so nothing may be sent yet.
    EXPECT_EQ(run(0, 57), std::vector<double>{});
    EXPECT_TRUE(row(42)->hasAutomaticRule);
    EXPECT_FALSE(row(42)->automaticActionReady);
    EXPECT_EQ(run(60, 60), std::vector<double>{60});
    EXPECT_EQ(sender.sent.back(), std::make_pair(42, 15));
    EXPECT_EQ(row(42), nullptr);         // not listed after a successful request
    EXPECT_FALSE(engine->history(42));  // and forgotten
    ASSERT_EQ(notifier.posted.size(), 1u);
    EXPECT_EQ(notifier.posted[0].key, QStringLiteral("automatic-42-%1").arg(static_cast<qint64>(T0 + 60)));
    // Still alive: the observation times start again from zero.
    EXPECT_EQ(run(63, 130), std::vector<double>{123});
}

TEST_F(AutomaticRuleTest, ARequestThatFailsIsRepeatedOnlyMoreThan300SecondsLater)
{
    sender.outcome = SignalOutcome{-1, EPERM};
    // At +360 exactly 300 s have passed since the attempt at +60, which is not more than 300, so
    // the next attempt waits for the tick at +363. The same step leads to +666.
    EXPECT_EQ(run(0, 700), (std::vector<double>{60, 363, 666}));
    ASSERT_NE(row(42), nullptr);  // still listed
    EXPECT_TRUE(row(42)->automaticActionReady);
    for (const auto& posted : notifier.posted)  // no report for a request that failed
        EXPECT_FALSE(posted.key.startsWith(QStringLiteral("automatic-"))) << posted.key.toStdString();
}

TEST_F(AutomaticRuleTest, EditingTheRuleRestartsItsTime)
{
    run(0, 57);
    // Changing only the display name already makes the rule differ from the one the time was
    // counted for.
    settings.updateRules([](QList<AutoTerminationRule>& rules) { rules[0].displayName = QStringLiteral("Renamed"); });
    // Unedited it would fire at +60; the rule time starts over instead (3 s at +60).
    EXPECT_EQ(run(60, 84), std::vector<double>{});
    // The tick at +60 credits 3 s to the edited rule and nine more ticks bring 30 s at +87. The
    // background time is not restarted by the edit, or the signal would have to wait longer.
    EXPECT_EQ(run(87, 87), std::vector<double>{87});
}

TEST_F(AutomaticRuleTest, TheApplicationInFrontIsNeverQuitAutomatically)
{
    // The active process has to exist in the fake kernel under the same pid and path as the
    // sample.
    kernel.add(42, userID, 1, QStringLiteral("/opt/work/spinner"));
    foreground.setActive(42);
    EXPECT_EQ(run(0, 400), std::vector<double>{});
    // Being in front stops the background time from counting at all, so the rule's 60 s can never
    // be reached here, however long the run.
    EXPECT_EQ(engine->history(42)->observedBackgroundSeconds, 0);
    EXPECT_FALSE(row(42)->automaticActionReady);
}

TEST_F(AutomaticRuleTest, AnIgnoredProcessIsNeverQuitAutomatically)
{
    // The ignored identity comes from a sample equal to the ones ticked, so it matches throughout
    // the run.
    settings.ignore(spinner());
    EXPECT_EQ(run(0, 400), std::vector<double>{});
    EXPECT_FALSE(row(42)->automaticActionReady);
}

TEST_F(EngineTest, ProtectionIsInheritedFromProtectedAncestors)
{
    make();
    L10n::setLanguage(AppLanguage::korean);
    // Put in front of a reason taken over from an ancestor. A test on this prefix tells an
    // inherited protection from one with its own wording, such as that for a child of the
    // application in front.
    const QString inherited = QStringLiteral("보호 중인 앱에 속한 프로세스입니다. ");
    struct Case {
        const char* what;
        std::vector<ProcessSample> samples;
        ProtectionKind kind;
        bool reasonInherited;
    };
    std::vector<ProcessSample> deep;
    for (qint32 i = 0; i < 70; ++i)  // 1000's ancestors: 1001, 1002, ...
        deep.push_back(proc(1000 + i, 5, 1001 + i));
    // Takes the first depth links of the chain and ends it with a named process under init. With
    // depth 64 the ancestors of 1000 are 1001 to 1064, so the named one is exactly the 64th. The
    // depth must not exceed the 70 prepared links.
    auto withTop = [&](qint32 depth, QString name) {
        std::vector<ProcessSample> s(deep.begin(), deep.begin() + depth);
        s.push_back(proc(1000 + depth, 5, 1, name));
        return s;
    };
    const Case cases[] = {
        {"child of a player", {proc(42, 5, 41), proc(41, 5, 1, QStringLiteral("spotify"))}, ProtectionKind::audio,
         true},
        {"grandchild of a remote session",
         {proc(42, 5, 41), proc(41, 5, 40), proc(40, 5, 1, QStringLiteral("anydesk"))}, ProtectionKind::remoteAccess,
         true},
        {"child of the application in front", {proc(42, 5, frontPID), proc(frontPID, 5, 1, QStringLiteral("editor"))},
         ProtectionKind::foreground, false},
        {"a system ancestor is passed over", {proc(42, 5, 41), [] {
                                                  // User id 0 makes the parent a system process, whose
                                                  // own protection must not pass to its child.
                                                  ProcessSample s = proc(41, 5, 1);
                                                  s.userID = 0;
                                                  return s;
                                              }()},
         ProtectionKind::none, false},
        {"a loop in the parent chain ends", {proc(42, 5, 41), proc(41, 5, 42)}, ProtectionKind::none, false},
        {"a parent that is not sampled ends the chain", {proc(42, 5, 77)}, ProtectionKind::none, false},
        {"the 64th ancestor still counts", withTop(64, QStringLiteral("docker")), ProtectionKind::development, true},
        {"the 65th does not", withTop(65, QStringLiteral("docker")), ProtectionKind::none, false},
    };
    for (const Case& c : cases) {
        tick(0, c.samples);
        // The process under test has to come first in a case's samples.
        const qint32 pid = c.samples.front().pid;
        ASSERT_NE(row(pid), nullptr) << c.what;
        const SafetyDecision& d = row(pid)->safety;
        EXPECT_EQ(d.kind, c.kind) << c.what;
        EXPECT_EQ(d.reason.startsWith(inherited), c.reasonInherited) << c.what << ": " << d.reason.toStdString();
        // An inherited protection holds off automatic quitting only; the user may still quit the
        // child by hand.
        if (c.reasonInherited) {
            EXPECT_TRUE(d.blocksAutomaticTermination) << c.what;
            EXPECT_FALSE(d.blocksManualTermination) << c.what;
        }
    }
    tick(0, {proc(42, 5, 41), proc(41, 5, 1, QStringLiteral("spotify"))});
    EXPECT_EQ(row(42)->safety.reason, inherited + QStringLiteral("재생·녹음 중일 수 있어 자동 종료하지 않습니다."));
    L10n::setLanguage(AppLanguage::english);
}

}  // namespace
}  // namespace pellwick::testing

/*
 * Checks what the engine does with requests to quit a process, both manual and automatic. The rows
 * handed to terminate come from an earlier tick, while the fake sampler supplies the current state
 * that the engine compares them with. Results are judged by the returned value, the signals
 * recorded by the fake sender, the stored history and the posted notifications. Time moves only
 * through tick, so a test that needs a satisfied rule first has to tick its way through the
 * observation time.
 */
#include "engine_fixture.h"

#include "core/localization.h"
#include "support/language_guard.h"

#include <cerrno>
#include <cstring>

namespace pellwick::testing {
namespace {

const char* const gone = "이미 종료되었거나 목록에서 사라진 프로세스입니다.";
const char* const unreadable = "최신 프로세스 정보를 읽지 못해 종료 요청을 취소했습니다.";
const char* const changed = "프로세스가 바뀌었거나 실행 정보를 확인할 수 없습니다. 목록을 새로 확인하세요.";
const char* const ruleNotMet = "현재 자동 종료 규칙과 관찰 시간이 충족되지 않았습니다.";
const char* const ignoredReason = "사용자가 무시 목록에 추가했습니다.";

// The language guard is a member, so it is constructed before the constructor body runs and the
// first tick already happens under Korean. The expected messages are Korean texts compared as
// whole strings. That first tick at +0 is what puts 42 and frontPID in the list.
class QuitTest : public EngineTest {
protected:
    QuitTest()
    {
        make();
        tick(0, {proc(42, 90, 1, QStringLiteral("spinner")), proc(frontPID, 5, 1, QStringLiteral("editor"))});
    }

    pellwick::testing::LanguageGuard language{AppLanguage::korean};

    // Returns a copy, so the request does not depend on a row inside the engine. The pid must be
    // listed, because the pointer from row is dereferenced unchecked.
    MonitoredProcess listed(qint32 pid) const { return *row(pid); }
};

TEST_F(QuitTest, RefusalsSendNothingAndLeaveTheHistory)
{
    struct Case {
        const char* what;
        std::function<void()> setUp;
        qint32 pid;
        bool automatic;
        bool force;
        ProcessTerminationResult expected;
    };
    // Has the same figures as the sample ticked in by the constructor, so a case that samples it
    // unchanged can be refused only for the reason under test.
    const ProcessSample spinner = proc(42, 90, 1, QStringLiteral("spinner"));
    const Case cases[] = {
        {"the fresh sampling fails", [&] { sampling.fail(QStringLiteral("ps: broken")); }, 42, false, false,
         ProcessTerminationResult::failed(QString::fromUtf8(unreadable))},
        {"the process has ended", [&] { sampling.set({proc(frontPID, 5)}); }, 42, false, false,
         ProcessTerminationResult::protectedBy(QString::fromUtf8(gone))},
        {"the pid now names another process",
         [&] {
             ASSERT_TRUE(spinner.instance.has_value());
             ProcessInstance later = *spinner.instance;
             // One second of difference in the start time is enough to make this another lifetime
             // under the same pid. The case also passes force, which shows that forcing does not
             // get round the identity check.
             later.startSeconds += 1;
             ProcessSample reborn = spinner;
             reborn.instance = later;
             sampling.set({reborn});
         },
         42, false, true, ProcessTerminationResult::protectedBy(QString::fromUtf8(changed))},
        {"an automatic request without a rule", [&] { sampling.set({spinner}); }, 42, true, false,
         ProcessTerminationResult::protectedBy(QString::fromUtf8(ruleNotMet))},
        {"an automatic request for the application in front", [&] { sampling.set({spinner, proc(frontPID, 5, 1, QStringLiteral("editor"))}); },
         frontPID, true, false, ProcessTerminationResult::protectedBy(L("현재 화면에서 사용 중인 앱입니다."))},
        {"an automatic request for an ignored process",
         [&] {
             settings.ignore(spinner);
             sampling.set({spinner});
         },
         42, true, false, ProcessTerminationResult::protectedBy(QString::fromUtf8(ignoredReason))},
    };
    for (const Case& c : cases) {
        // The ignore list outlives a case, so it is emptied first and one case cannot decide the
        // result of another.
        settings.setIgnoredIdentities({});
        c.setUp();
        const auto before = engine->history(c.pid);
        sender.failIfCalled = true;
        // No tick runs between cases, so the row still comes from the constructor's tick. A
        // refusal must therefore leave the row listed, or the next lookup would dereference null.
        const ProcessTerminationResult result = engine->terminate(listed(c.pid), c.automatic, c.force);
        sender.failIfCalled = false;
        EXPECT_EQ(result, c.expected) << c.what << ": " << result.message.toStdString();
        EXPECT_EQ(engine->history(c.pid), before) << c.what;
        EXPECT_TRUE(notifier.posted.empty()) << c.what;
    }
}

TEST_F(QuitTest, AManualRequestGoesThroughProtectionThatOnlyBlocksAutomaticQuitting)
{
    sampling.set({proc(42, 90, 1, QStringLiteral("spinner")), proc(frontPID, 5, 1, QStringLiteral("editor"))});
    // Establishes that the protection is really in force. Without it the success below would prove
    // nothing about manual requests.
    ASSERT_EQ(listed(frontPID).safety.kind, ProtectionKind::foreground);
    EXPECT_TRUE(engine->terminate(listed(frontPID)).isSuccess());
    EXPECT_TRUE(engine->terminate(listed(42), false, true).isSuccess());
    // 15 is SIGTERM, the ordinary request, and 9 is SIGKILL, chosen by the force argument.
    EXPECT_EQ(sender.sent, (std::vector<std::pair<qint32, int>>{{frontPID, 15}, {42, 9}}));
    EXPECT_FALSE(engine->history(42));  // a success forgets the pid
    EXPECT_TRUE(notifier.posted.empty());  // only automatic requests are reported
}

TEST_F(QuitTest, AKernelRefusalIsReportedWithTheSystemText)
{
    sampling.set({proc(42, 90, 1, QStringLiteral("spinner"))});
    // Mirrors a failing kill call: the return value -1 together with its errno.
    sender.outcome = SignalOutcome{-1, EPERM};
    const auto before = engine->history(42);
    EXPECT_EQ(engine->terminate(listed(42)), ProcessTerminationResult::failed(QString::fromLocal8Bit(std::strerror(EPERM))));
    EXPECT_EQ(engine->history(42), before);
}

TEST_F(QuitTest, AnAutomaticRequestIsRefusedWhilePaused)
{
    // Needs a share of 50 for 30 s and 60 s of background time. Of the two times the second is met
    // last, at +60 counted from the constructor's tick at +0.
    settings.setRules({AutoTerminationRule(QStringLiteral("/opt/work/spinner"), QStringLiteral("Spinner"), 50, 30, 60)});
    sender.outcome = SignalOutcome{-1, EPERM};  // so that the rule stays satisfied
    for (double at = 3; at <= 63; at += 3)
        tick(at, {proc(42, 90, 1, QStringLiteral("spinner"))});
    ASSERT_EQ(sender.sent.size(), 1u);  // at +60
    // Shows that the rule is still met, so the refusal below can come only from the pause.
    ASSERT_TRUE(listed(42).automaticActionReady);
    engine->pause();
    sender.failIfCalled = true;
    EXPECT_EQ(engine->terminate(listed(42), true), ProcessTerminationResult::protectedBy(QString::fromUtf8(ruleNotMet)));
}

TEST_F(QuitTest, AnAutomaticSuccessIsReportedOnceWhenNotificationsAreOn)
{
    for (bool on : {true, false}) {
        notifier.posted.clear();
        settings.setNotificationsEnabled(on);
        settings.setRules(
            {AutoTerminationRule(QStringLiteral("/opt/work/spinner"), QStringLiteral("Spinner"), 50, 30, 60)});
        const ProcessSample spinner = proc(42, 90, 1, QStringLiteral("spinner"));
        // An empty sampling drops the history of 42, so both passes start observing at +103 and
        // reach 60 s at +163. The second pass needs this because its clock steps back from +163.
        tick(100, {});
        for (double at = 103; at <= 163; at += 3)
            tick(at, {spinner});
        // Warnings about a busy process can be posted as well, so only keys of the automatic kind
        // are collected.
        std::vector<QString> reports;
        for (const auto& p : notifier.posted)
            if (p.key.startsWith(QStringLiteral("automatic-")))
                reports.push_back(p.key);
        EXPECT_EQ(reports, on ? std::vector<QString>{QStringLiteral("automatic-42-%1").arg(qint64(T0 + 163))}
                              : std::vector<QString>{});
    }
}

}  // namespace
}  // namespace pellwick::testing

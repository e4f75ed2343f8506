#include "monitor/process_termination_gate.h"

#include "core/localization.h"
#include "support/monitor_fakes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

using namespace pellwick;
using pellwick::testing::RecordingSignalSender;

namespace {

constexpr quint32 kMe = 1000;

ProcessInstance instanceOf(qint32 pid, quint32 uid = kMe, QString path = "/usr/bin/app")
{
    return ProcessInstance{pid, uid, 1, 1'700'000'000, 5, std::move(path)};
}

ProcessSample sampleOf(const std::optional<ProcessInstance>& instance, qint32 pid = 4242, QString path = "/usr/bin/app")
{
    ProcessSample s;
    s.pid = pid;
    s.parentPID = 1;
    s.userID = instance ? instance->userID : kMe;
    s.cpuPercent = 90;
    s.name = "app";
    s.executablePath = std::move(path);
    s.instance = instance;
    return s;
}

SafetyDecision decision(ProtectionKind kind, bool automatic, bool manual)
{
    return {kind, "reason of " + ProtectionKinds::rawValue(kind), automatic, manual};
}

QString identityText()
{
    return L("프로세스가 바뀌었거나 실행 정보를 확인할 수 없습니다. 목록을 새로 확인하세요.");
}

}  // namespace

// Every way the gate refuses, each checked with a sender that fails the test if it is used
// (the last-reading refusals may pin the process, which must happen before the reading,
// but must send nothing).
TEST(TerminationGate, EveryRefusalSendsNothing)
{
    const ProcessInstance me = instanceOf(4242);
    ProcessInstance restarted = me;
    restarted.startSeconds += 7;
    ProcessInstance microsOff = me;
    microsOff.startMicroseconds += 1;
    ProcessInstance pathOff = me;
    pathOff.executablePath = "/usr/bin/other";
    const SafetyDecision allowed = SafetyDecision::allowed();

    struct Case {
        const char* what;
        ProcessSample expected;
        ProcessSample current;
        SafetyDecision safety;
        bool automatic;
        bool ruleAllows;
        bool force;
        std::optional<ProcessInstance> lastReading;
        bool mayPin;
        QString text;
    };
    const std::vector<Case> cases = {
        {"listed without instance", sampleOf(std::nullopt), sampleOf(me), allowed, false, true, false, me, false,
         identityText()},
        {"current without instance", sampleOf(me), sampleOf(std::nullopt), allowed, false, true, false, me, false,
         identityText()},
        {"restarted under the same pid", sampleOf(me), sampleOf(restarted), allowed, false, true, false, restarted,
         false, identityText()},
        {"listed pid differs from the instance", sampleOf(me, 4243), sampleOf(me), allowed, false, true, false, me,
         false, identityText()},
        {"current pid differs from the instance", sampleOf(me), sampleOf(me, 4243), allowed, false, true, false, me,
         false, identityText()},
        {"another user", sampleOf(instanceOf(4242, 1001)), sampleOf(instanceOf(4242, 1001)), allowed, false, true,
         false, instanceOf(4242, 1001), false, identityText()},
        {"root, even if protection would allow", sampleOf(instanceOf(4242, 0)), sampleOf(instanceOf(4242, 0)),
         allowed, false, true, false, instanceOf(4242, 0), false, identityText()},
        {"empty path", sampleOf(instanceOf(4242, kMe, ""), 4242, ""), sampleOf(instanceOf(4242, kMe, ""), 4242, ""),
         allowed, false, true, false, instanceOf(4242, kMe, ""), false, identityText()},
        {"listed path differs", sampleOf(me, 4242, "/usr/bin/else"), sampleOf(me), allowed, false, true, false, me,
         false, identityText()},
        {"current path differs", sampleOf(me), sampleOf(me, 4242, "/usr/bin/else"), allowed, false, true, false, me,
         false, identityText()},
        {"pid 1", sampleOf(instanceOf(1), 1), sampleOf(instanceOf(1), 1), allowed, false, true, false, instanceOf(1),
         false, identityText()},
        {"system blocks a manual request", sampleOf(me), sampleOf(me),
         decision(ProtectionKind::system, true, true), false, true, false, me, false, "reason of system"},
        {"system blocks an automatic force quit first", sampleOf(me), sampleOf(me),
         decision(ProtectionKind::system, true, true), true, true, true, me, false, "reason of system"},
        {"foreground blocks an automatic request", sampleOf(me), sampleOf(me),
         decision(ProtectionKind::foreground, true, false), true, true, false, me, false, "reason of foreground"},
        {"automatic never forces", sampleOf(me), sampleOf(me), allowed, true, true, true, me, false,
         L("자동 종료는 강제 종료를 사용하지 않습니다.")},
        {"automatic without the rule", sampleOf(me), sampleOf(me), allowed, true, false, false, me, false,
         L("현재 자동 종료 규칙과 관찰 시간이 충족되지 않았습니다.")},
        {"last reading finds nothing", sampleOf(me), sampleOf(me), allowed, false, true, false, std::nullopt, true,
         L("종료 직전 프로세스가 변경되어 요청을 취소했습니다.")},
        {"last reading differs in microseconds", sampleOf(me), sampleOf(me), allowed, false, true, false, microsOff,
         true, L("종료 직전 프로세스가 변경되어 요청을 취소했습니다.")},
        {"last reading differs in path", sampleOf(me), sampleOf(me), allowed, true, true, false, pathOff, true,
         L("종료 직전 프로세스가 변경되어 요청을 취소했습니다.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSignalSender spy;
        spy.failIfCalled = !c.mayPin;
        int readings = 0;
        const auto reader = [&](qint32 pid) {
            ++readings;
            EXPECT_EQ(pid, 4242);
            if (!c.mayPin)
                ADD_FAILURE() << "the last reading was taken";
            EXPECT_EQ(spy.pinned.size(), 1u) << "the process must be pinned before its last reading";
            return c.lastReading;
        };
        const auto result = ProcessTerminationGate::request(c.expected, c.current, c.safety, c.automatic,
                                                            c.ruleAllows, c.force, reader, &spy, kMe);
        EXPECT_EQ(result, ProcessTerminationResult::protectedBy(c.text));
        EXPECT_TRUE(spy.sent.empty());
        EXPECT_EQ(readings, c.mayPin ? 1 : 0);
    }
}

TEST(TerminationGate, SignalsThePinnedProcess)
{
    const ProcessInstance me = instanceOf(4242);
    const auto reader = [&](qint32) { return std::optional(me); };
    struct Case {
        const char* what;
        SafetyDecision safety;
        bool automatic;
        bool ruleAllows;
        bool force;
        int signal;
    };
    const std::vector<Case> cases = {
        {"manual quit", SafetyDecision::allowed(), false, false, false, SIGTERM},
        {"manual force quit", SafetyDecision::allowed(), false, false, true, SIGKILL},
        {"manual quit of the application in front", decision(ProtectionKind::foreground, true, false), false, false,
         false, SIGTERM},
        {"automatic quit with the rule met", SafetyDecision::allowed(), true, true, false, SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSignalSender spy;
        const auto result = ProcessTerminationGate::request(sampleOf(me), sampleOf(me), c.safety, c.automatic,
                                                            c.ruleAllows, c.force, reader, &spy, kMe);
        EXPECT_EQ(result, ProcessTerminationResult::success());
        ASSERT_EQ(spy.sent.size(), 1u);
        EXPECT_EQ(spy.sent[0], std::make_pair(qint32(4242), c.signal));
    }
}

TEST(TerminationGate, KernelRefusalsCarryTheSystemText)
{
    const ProcessInstance me = instanceOf(4242);
    const auto reader = [&](qint32) { return std::optional(me); };

    RecordingSignalSender refusing;
    refusing.outcome = {-1, EPERM};
    EXPECT_EQ(ProcessTerminationGate::request(sampleOf(me), sampleOf(me), SafetyDecision::allowed(), false, false,
                                              false, reader, &refusing, kMe),
              ProcessTerminationResult::failed(QString::fromLocal8Bit(std::strerror(EPERM))));

    // Gone before it could be pinned: the same as a last reading that finds nothing.
    RecordingSignalSender gone;
    gone.pinError = ESRCH;
    EXPECT_EQ(ProcessTerminationGate::request(sampleOf(me), sampleOf(me), SafetyDecision::allowed(), false, false,
                                              false, reader, &gone, kMe),
              ProcessTerminationResult::protectedBy(L("종료 직전 프로세스가 변경되어 요청을 취소했습니다.")));
    EXPECT_TRUE(gone.sent.empty());

    // Any other reason the process cannot be pinned is a failure in the system's words, not
    // "the process changed", and nothing is sent.
    for (const int error : {EPERM, EMFILE, ENOMEM}) {
        SCOPED_TRACE(error);
        RecordingSignalSender unpinnable;
        unpinnable.pinError = error;
        EXPECT_EQ(ProcessTerminationGate::request(sampleOf(me), sampleOf(me), SafetyDecision::allowed(), false, false,
                                                  false, reader, &unpinnable, kMe),
                  ProcessTerminationResult::failed(QString::fromLocal8Bit(std::strerror(error))));
        EXPECT_TRUE(unpinnable.sent.empty());
    }
}

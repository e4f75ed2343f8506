// The last checks before a signal leaves the program, for the monitor engine and the CPU panel's
// stop buttons.
#include "monitor/process_termination_gate.h"

#include "core/localization.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace pellwick {

namespace {

QString errorText(int error)
{
    char buf[256];
    // GNU strerror_r: returns the message, which may or may not live in `buf`.
    const char* text = ::strerror_r(error, buf, sizeof buf);
    return QString::fromLocal8Bit(text);
}

}  // namespace

ProcessTerminationResult ProcessTerminationGate::request(const ProcessSample& expected, const ProcessSample& current,
                                                         const SafetyDecision& safety, bool automatic,
                                                         bool ruleAllows, bool force,
                                                         const InstanceReader& readInstance, SignalSender* sender,
                                                         std::optional<quint32> ownUserID)
{
    const auto identityRefusal = [] {
        return ProcessTerminationResult::protectedBy(
            L("프로세스가 바뀌었거나 실행 정보를 확인할 수 없습니다. 목록을 새로 확인하세요."));
    };

    // 1. Both samples name the same lifetime of one of this user's processes.
    if (!expected.instance || !current.instance)
        return identityRefusal();
    if (*expected.instance != *current.instance)
        return identityRefusal();
    const ProcessInstance instance = *expected.instance;
    if (expected.pid != instance.pid || current.pid != instance.pid)
        return identityRefusal();
    if (instance.userID != ownUserID.value_or(::getuid()))
        return identityRefusal();
    if (instance.executablePath.isEmpty())
        return identityRefusal();
    if (instance.executablePath != expected.executablePath || instance.executablePath != current.executablePath)
        return identityRefusal();
    // Never a process group, never init, whatever the instance says.
    if (instance.pid <= 1)
        return identityRefusal();

    // 2. Protection from every quit.
    if (safety.blocksManualTermination)
        return ProcessTerminationResult::protectedBy(safety.reason);

    // 3. Automatic requests.
    if (automatic) {
        if (safety.blocksAutomaticTermination)
            return ProcessTerminationResult::protectedBy(safety.reason);
        if (force)
            return ProcessTerminationResult::protectedBy(L("자동 종료는 강제 종료를 사용하지 않습니다."));
        if (!ruleAllows)
            return ProcessTerminationResult::protectedBy(L("현재 자동 종료 규칙과 관찰 시간이 충족되지 않았습니다."));
    }

    // 4. Pin the process, then take the last reading: a process that ends and whose pid is
    // reused after this point cannot be hit, because the signal goes to the pinned one.
    const auto changedRefusal = [] {
        return ProcessTerminationResult::protectedBy(L("종료 직전 프로세스가 변경되어 요청을 취소했습니다."));
    };
    SignalSender& signalSender = sender ? *sender : SignalSender::shared();
    int pinError = 0;
    std::unique_ptr<PinnedProcess> pinned = signalSender.pin(instance.pid, pinError);
    if (!pinned) {
        if (pinError == ESRCH)
            return changedRefusal();
        return ProcessTerminationResult::failed(errorText(pinError));
    }
    const auto last = readInstance ? readInstance(instance.pid) : ProcessInstance::read(instance.pid);
    if (!last || *last != instance)
        return changedRefusal();

    // 5. The signal.
    const SignalOutcome outcome = pinned->send(force ? SIGKILL : SIGTERM);
    if (outcome.status == 0)
        return ProcessTerminationResult::success();
    return ProcessTerminationResult::failed(errorText(outcome.error));
}

}  // namespace pellwick
